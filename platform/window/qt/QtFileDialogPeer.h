#pragma once
// The standard part of a file dialog in Qt: a QFileDialog (Qt's own widgets, not the desktop's
// dialog) embedded in the dialog's window in place of the template's placeholder 1119, under
// the panel's controls. It mirrors the model (folder, patterns, file types, file-name field,
// selected file) and hands the user's browsing, typing, choices, OK and Cancel to the model,
// which decides what they do; Open stays enabled for a path typed with the family's "\".

#include <QFileDialog>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/window/FileDialogPeer.h"

class QLineEdit;

class QtFileDialogPeer : public FileDialogPeer {
public:
    // Null when the dialog has no widget.
    static std::unique_ptr<FileDialogPeer> Make(CFileDialog& model);
    ~QtFileDialogPeer() override;

    void Sync(unsigned changes) override;
    QFileDialog* Widget() const { return m_dialog.data(); }

private:
    QtFileDialogPeer(CFileDialog& model, QFileDialog* dialog);
    void Connect();
    void SyncFilters();
    void SyncSelection();
    // The widget's own file list finished reading a folder: the selection can be shown now.
    void OnDirectoryLoaded(const QString& directory);
    QLineEdit* FileNameEdit() const;

    QPointer<QFileDialog> m_dialog;
    bool m_syncing = false;
    bool m_customFilter = false;  // the first name filter holds patterns typed by the user
    QList<QMetaObject::Connection> m_connections;
};
