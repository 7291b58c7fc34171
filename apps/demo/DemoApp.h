#pragma once
// DemoApp: what the demonstration application does as a host of the library, outside its main
// window: it registers its identity and its catalogue at start, makes sample folders on its first
// run, and releases the catalogues at the end.
//
//     const Chaine welcome = DemoApp::Start();
//     QelDynFolders::ResumeDefaults();
//     ... main window ...
//     DemoApp::Unregister();

#include "foundation/Chaine.h"

namespace DemoApp {

constexpr const char* kShortName = "Alpha";
constexpr const char* kExtension = "qel";
// Setting (no environment variable): the sample folders have been made once.
constexpr const char* kSamplesMadeSetting = "DemoSamplesMade";

// The application's name ("App.Name"), Windows-1252.
Chaine Name();

// Defines "App.ShortName" and "App.Name", makes the samples on the first run and then registers
// the application's catalogue (suspended): the catalogue reads the dictionary's version when it
// is registered, and without it the open dialog would reject every sample. The text to show
// the user, as MakeSamplesOnFirstRun gives it.
Chaine Start();
// Destroys the catalogues; each saves its recent-folders list.
void Unregister();

// On the first run (setting kSamplesMadeSetting not set): the application's dictionary in the
// dictionaries directory, the sample folders in the default folders directory and the
// demonstration folder in the demonstration-folders directory. The text to show the user:
// what was made (or why not); empty on later runs.
Chaine MakeSamplesOnFirstRun();

}  // namespace DemoApp
