#pragma once

#include <QFileDialog>

#include <string>

// A modal chooser of folders on one root. It starts in a given folder; a
// choice that is not on the root (above it, or on another mounted file
// system below it) is refused with a message and the chooser stays open.
class CSelectDirDlg : public QFileDialog {
    Q_OBJECT
public:
    CSelectDirDlg(const std::string& startPath, const std::string& root, QWidget* owner);

    // The chosen folder after OK, as BrowseForDirectory gives it.
    const std::string& Chosen() const { return m_Chosen; }

    void accept() override;

private:
    std::string m_Root;
    std::string m_Chosen;
};

// Lets the user choose a folder on root, starting at path. True when one
// was chosen: path is then the folder, without a final "/" unless it is "/".
// On false path is unchanged.
bool BrowseForDirectory(std::string& path, QWidget* owner, const std::string& root);

// The folder as the chooser gives it back: resolved, and empty when it is
// not on root's mounted file system at or below root.
std::string FolderOnRoot(const std::string& folder, const std::string& root);
