// The functions of GIO (and of GLib and GObject under it) that moving files to the desktop's
// trash uses (delete), loaded on demand.
#include <gio/gio.h>

#include "apps/cli/ondemand/OnDemandLibrary.h"

extern "C" {

GFile* g_file_new_for_path(const char* path) {
    QEL_ON_DEMAND(QEL_SONAME_GIO, g_file_new_for_path, path);
}
gboolean g_file_trash(GFile* file, GCancellable* cancellable, GError** error) {
    QEL_ON_DEMAND(QEL_SONAME_GIO, g_file_trash, file, cancellable, error);
}
GQuark g_io_error_quark(void) {
    QEL_ON_DEMAND(QEL_SONAME_GIO, g_io_error_quark);
}
// In the libraries GIO depends on: looked up through it.
void g_object_unref(gpointer object) {
    QEL_ON_DEMAND(QEL_SONAME_GIO, g_object_unref, object);
}
void g_clear_error(GError** error) {
    QEL_ON_DEMAND(QEL_SONAME_GIO, g_clear_error, error);
}

}  // extern "C"
