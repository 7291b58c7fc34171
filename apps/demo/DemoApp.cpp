/*
 * Sets the application's names, writes the sample dictionary and folders once, and registers the
 * default catalogue. Start does this in that order; a flag in the settings keeps the samples from
 * being made again, and a failure to make them comes back as the text to show, without stopping
 * the registration.
 */
#include "apps/demo/DemoApp.h"

#include <string>
#include <vector>

#include "apps/demo/DemoStrings.h"
#include "apps/samples/SampleFolders.h"
#include "catalogue/QelDynFolders.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "outside/rizar32/QelStandardPaths.h"
#include "platform/QelSettings.h"

namespace DemoApp {

Chaine Name() {
    return "Alpha Comptabilit\xE9";
}

Chaine Start() {
    QelAppVariables::Set("App.ShortName", kShortName);
    QelAppVariables::Set("App.Name", Name());
    const Chaine welcome = MakeSamplesOnFirstRun();
    QelDynFolders::SetDefaultParams(kShortName, kExtension, Name(), true, SampleFolders::kDicoFileName);
    return welcome;
}

void Unregister() {
    QelDynFolders::DeleteDefaults();
}

Chaine MakeSamplesOnFirstRun() {
    if (QelSettings::Flag(kSamplesMadeSetting, nullptr, false)) {
        return Chaine();
    }
    const Chaine dictionaries =
        SpecialQelPath::Get(SpecialQelPath::kDictionaries, SpecialQelPath::kActionCreate);
    const Chaine folders =
        SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionCreate);
    const Chaine demo = SpecialQelPath::Get(SpecialQelPath::kDemoFolders, SpecialQelPath::kActionCreate);
    std::string error;
    if (SampleFolders::WriteDictionary(dictionaries).IsEmpty()) {
        return Chaine::FormatResource(DemoStrings::kDemoSamplesFailed, QelPath::ForDisplay(dictionaries));
    }
    const std::vector<SampleFolders::Sample> made = SampleFolders::Build(folders, demo, &error);
    // An empty list alone is no failure: Build also returns one when every sample directory was
    // there already, and then error stays empty.
    if (made.empty() && !error.empty()) {
        return Chaine::FormatResource(DemoStrings::kDemoSamplesFailed, Chaine::FromUtf8(error));
    }
    // Set only here, after both steps succeeded, so a failed run is tried again at the next start.
    QelSettings::SetFlag(kSamplesMadeSetting, true);
    return Chaine::FormatResource(DemoStrings::kDemoSamplesMade, QelPath::ForDisplay(folders));
}

}  // namespace DemoApp
