#include "tests/operations/CopyFixture.h"

#include <fstream>
#include <sstream>

#include "outside/rizar32/QelIniFile.h"
#include "platform/NativePath.h"
#include "platform/QelFile.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;

Tree Snapshot(const fs::path& root) {
    Tree tree;
    if (!fs::exists(root)) {
        return tree;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[relative] = "<dir>";
        } else if (!entry.is_regular_file()) {
            tree[relative] = "<special>";  // a named pipe would block the read
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            // Size and digest: enough to tell contents apart, short enough to read in a failure.
            const std::string all = bytes.str();
            tree[relative] = std::to_string(all.size()) + ":" + std::to_string(std::hash<std::string>{}(all));
        }
    }
    return tree;
}

fs::path Native(const Chaine& path) {
    return NativePath::ToNative(path);
}

std::unique_ptr<ChildProcess> HoldOpen(const Chaine& path, unsigned share) {
    auto child = std::make_unique<ChildProcess>([path, share](ChildProcess& self) {
        QelFile file;
        if (!file.Open(path, QelFile::GenericReadWrite, share, QelFile::Disposition::OpenExisting)) {
            return 1;
        }
        self.Signal();
        self.WaitRelease();
        return 0;
    });
    if (!child->WaitSignal()) {
        return nullptr;
    }
    return child;
}

Chaine IniValue(const Chaine& descriptor, const char* section, const char* key) {
    QelIniFile ini;
    ini.Open(descriptor, true);
    return ini.GetPrivateProfileStringA(section, key, "");
}

CopyTest::CopyTest() {
    QelAppVariables::Set("App.ShortName", "Alpha");
    QelAppVariables::Set("App.Name", "Alpha Comptabilité");
}

CopyTest::~CopyTest() {
    QelAppVariables::Remove("App.Name");
}

Chaine CopyTest::Folder(const char* dir, const char* application, const char* extension,
                        const char* company) {
    TestFolders::FolderSpec spec;
    spec.directory = m_temp.Family(dir);
    spec.application = application;
    spec.extension = extension;
    spec.raisonSociale = company;
    spec.exercices = {{0, "2010"}, {2, "2012"}};
    std::string error;
    const Chaine descriptor = TestFolders::Build(spec, &error);
    EXPECT_FALSE(descriptor.IsEmpty()) << error;
    const std::string prefix = std::string(dir) + "/" + application;
    m_temp.Write(prefix + ".0/ecritures.btr", std::string(5000, 'e') + dir);
    m_temp.Write(prefix + ".2/ecritures.btr", std::string(7000, 'f') + dir);
    m_temp.Write(prefix + ".2/Modeles/WinGen/etat.mod", dir);
    return descriptor;
}

Chaine CopyTest::OddFolder(const char* dir) {
    const Chaine descriptor = Folder(dir);
    const std::string root(dir);
    m_temp.Write(root + "/Alpha.2/data.dat", "lower case");
    m_temp.Write(root + "/Alpha.2/DATA.dat", "upper case, longer");
    m_temp.Write(root +
                     "/Alpha.0/\xC5\x81\xC3\xB3"
                     "d\xC5\xBA.dat",
                 std::string(300000, 'z'));
    m_temp.Write(root + "/Alpha.0/Sub/Deeper/nested.dat", "nested");
    return descriptor;
}

std::string CopyTest::AtDestination(const std::string& relative) {
    if (relative == "Acme.qal") {
        return "Beta.qbe";
    }
    return relative.rfind("Alpha.", 0) == 0 ? "Beta" + relative.substr(5) : relative;
}

Chaine CopyTest::NewDescriptor(const char* dir, const char* extension) const {
    return m_temp.Family(std::string(dir) + "/" + dir + "." + extension);
}

bool CopyTest::Run(const Chaine& source, const Chaine& dest, bool move, bool overwrite,
                   const char* destShort) {
    EXPECT_TRUE(m_copy.SetSource(QelFolder(source), "Alpha Comptabilité"));
    m_copy.SetDest(QelFolder(dest), overwrite, destShort, "");
    return move ? m_copy.Move() : m_copy.Copy();
}

std::vector<Chaine> CopyTest::MessageTexts() const {
    std::vector<Chaine> texts;
    for (const auto& asked : m_user.Messages()) {
        texts.push_back(asked.text);
    }
    return texts;
}
