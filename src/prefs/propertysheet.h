#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

class QTabWidget;

// One tab of a CPropertySheet. It holds plain copies of what it edits from
// construction; its controls are built only when the user first opens its
// tab, so a page never opened hands its copies back exactly as they came.
class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return m_Caption; }
    bool IsCreated() const { return m_Created; }
    // Builds the controls from the copies, once.
    void EnsureCreated();

    // The page is about to be left (another tab, or OK while it is current).
    // False keeps the page current and the sheet open; the page has then
    // told the user why.
    virtual bool OnKillActive() { return true; }
    // The sheet was accepted: the controls' values go into the copies. Only
    // pages that were created are asked.
    virtual void OnOK() {}

protected:
    virtual void OnInitDialog() = 0;

private:
    QString m_Caption;
    bool m_Created = false;
};

// A modal tabbed dialog with OK and Cancel only, opening on its first page.
// The pages' leave checks can hold the user on a page.
class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const QString& caption, QWidget* parent = nullptr);

    // The sheet takes the page as its child.
    void AddPage(CPropertyPage* page);
    CPropertyPage* ActivePage() const;
    int ActiveIndex() const { return m_Active; }
    // Switches tabs as a click on the tab does, leave check included; false
    // when the current page kept the user.
    bool SetActivePage(int index);

    void accept() override;
    void setVisible(bool visible) override;

private:
    void OnTabChanged(int index);
    // Grows the sheet to what a page just built needs.
    void FitPages(CPropertyPage* built);

    QTabWidget* m_Tabs = nullptr;
    std::vector<CPropertyPage*> m_Pages;
    int m_Active = -1;
    bool m_Switching = false;
};
