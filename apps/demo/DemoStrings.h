#pragma once
// The string resources of the demonstration application (French 1036 and German 2055 tables).

namespace DemoStrings {

enum : unsigned {
    kDemoOpened = 30200,
    kDemoNoSelection = 30201,
    kDemoCopied = 30202,
    kDemoMoved = 30203,
    kDemoBackupDone = 30204,
    kDemoBackupFailed = 30205,
    kDemoNoMaintenance = 30206,
    kDemoSamplesMade = 30207,
    kDemoWelcome = 30208,
    kDemoSamplesFailed = 30209,
    kDemoBackupDue = 30210,
    kDemoNoExercice = 30211,
    kDemoCancelled = 30212,
    kDemoDeletedFolder = 30213,
    kDemoDeletedExercices = 30214,
    kDemoDeleteInUse = 30215,
    kDemoDeleteFailed = 30216,
    kDemoQuitQuestion = 30217,
};

}  // namespace DemoStrings
