#include "foundation/QelAppVariables.h"

#include <mutex>

#include "foundation/FDictionnaryNoCase.h"
#include "foundation/QelProcessSingleton.h"

namespace QelAppVariables {
namespace {

constexpr unsigned kApplicationTitle = 57344;

struct ProcessDico {
    std::recursive_mutex cs;
    FDictionnaryNoCase<Chaine> values;
};

// This module's handle on the process's dictionary. Neither is ever destroyed: other modules
// and late static destructors may still read the variables at exit.
ProcessDico& TheDico() {
    static QelProcessSingleton* const slot = new QelProcessSingleton("ProcessDico");
    static ProcessDico* const dico = slot->GetOrCreate<ProcessDico>([] { return new ProcessDico; });
    return *dico;
}

}  // namespace

Chaine Get(const char* name, const char* fallback) {
    ProcessDico& d = TheDico();
    const std::lock_guard lock(d.cs);
    const Chaine* v = d.values.FindValue(Chaine::ViewOf(name));
    return v != nullptr ? *v : Chaine(fallback);
}

bool IsDefined(const char* name) {
    ProcessDico& d = TheDico();
    const std::lock_guard lock(d.cs);
    return d.values.Contains(Chaine::ViewOf(name));
}

void Set(const char* name, const Chaine& value) {
    ProcessDico& d = TheDico();
    const std::lock_guard lock(d.cs);
    d.values.Set(Chaine(Chaine::ViewOf(name)), value);
}

void Remove(const char* name) {
    ProcessDico& d = TheDico();
    const std::lock_guard lock(d.cs);
    d.values.Remove(Chaine::ViewOf(name));
}

Chaine ShortName() {
    static std::mutex m;
    static Chaine kept;
    const std::lock_guard lock(m);
    if (kept.IsEmpty()) {
        kept = Get("App.ShortName");
    }
    return kept;
}

Chaine Name() {
    ProcessDico& d = TheDico();
    const std::lock_guard lock(d.cs);
    const Chaine* v = d.values.FindValue(std::string_view("App.Name"));
    return v != nullptr ? *v : Chaine::Load(kApplicationTitle);
}

}  // namespace QelAppVariables
