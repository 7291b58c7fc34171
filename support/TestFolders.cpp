#include "support/TestFolders.h"

namespace TestFolders {

namespace {

bool Fail(std::string* error, const QelFolderBuilder& builder) {
    if (error != nullptr) {
        *error = builder.Error();
    }
    return false;
}

}  // namespace

Chaine Slashes(Chaine path) {
    path.Replace('\\', '/');
    return path;
}

Chaine WriteDictionary(const Chaine& directory, const Chaine& fileName, std::uint32_t version) {
    return QelFolderBuilder::WriteDictionary(directory, fileName, version);
}

bool AddExercice(const Chaine& descriptor, const Chaine& application, const ExerciceSpec& exercice,
                 std::string* error) {
    QelFolderBuilder builder(descriptor);
    return builder.AddExercice(application, exercice) || Fail(error, builder);
}

Chaine Build(const FolderSpec& spec, std::string* error) {
    Chaine descriptor;
    if (QelFolder::MakeIniPath(spec.directory, spec.extension, descriptor) == 0) {
        if (error != nullptr) {
            *error = "no folder directory";
        }
        return Chaine();
    }
    QelNewFolder folder;
    folder.application = spec.application;
    folder.raisonSociale = spec.raisonSociale;
    folder.password = spec.password;
    folder.country = spec.country;
    folder.exercices = spec.exercices;
    folder.demo = spec.demo;
    folder.major = spec.major;
    folder.minor = spec.minor;
    folder.key = spec.key;
    QelFolderBuilder builder(descriptor);
    if (!builder.Build(folder)) {
        Fail(error, builder);
        return Chaine();
    }
    return descriptor;
}

}  // namespace TestFolders
