#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

// Asks whether an entry whose file is gone stays in the list being read.
// exec() gives kMissingLeave .. kMissingRemoveAll of list/listfile.h, or
// kMissingClosed for Escape and the close box.
class CFileNotFoundDlg : public QDialog {
    Q_OBJECT
public:
    CFileNotFoundDlg(const std::string& filePath, QWidget* parent = nullptr);

    int DoModal() { return exec(); }
    // The list reader's question (ListReadHooks::askMissing), owned by owner.
    static int Ask(const std::string& filePath, QWidget* owner);

    void reject() override;

private:
    std::string m_FilePath;
};
