#pragma once
// Application variables: named text values that the running application defines, shared by
// every module of the process. Names ignore case.
//
// They live in one dictionary per process ("ProcessDico" in the process singleton registry),
// created empty by the first module that asks for it, with a lock of its own taken around every
// access. The host application writes its identity there before it uses the library:
//
//     QelAppVariables::Set("App.ShortName", "Alpha");
//     QelAppVariables::Set("App.Name", "Alpha Comptabilité");
//
// and the library reads it back with ShortName and Name.

#include "foundation/Chaine.h"

namespace QelAppVariables {

// The value of name, or fallback when the application has not defined it.
Chaine Get(const char* name, const char* fallback = "");
bool IsDefined(const char* name);
// Defines or replaces a value; an empty value is a defined, empty value.
void Set(const char* name, const Chaine& value);
void Remove(const char* name);

// "App.ShortName": read on each call until it is non-empty, then kept for the process's life.
Chaine ShortName();
// "App.Name", read on each call; the application's title string (57344) when it is undefined.
Chaine Name();

}  // namespace QelAppVariables
