#pragma once

#include "listui/tooltipdialog.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;

// The About box on a display of many colours: a picture stretched over the
// whole box, the program's name running up its left edge (the title in
// black, the suffix in white after it) and the information text standing
// on the picture.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // background: the picture's resource path; one that does not load
    // gives the box's normal background and no vertical title.
    CAboutDlg(const QString& title, const QString& suffix, QWidget* parent = nullptr,
              const QString& background = QStringLiteral(":/about/background.png"));

    bool BackgroundLoaded() const { return !m_Background.isNull(); }
    const QFont& TitleFont() const { return m_TitleFont; }

    QLabel* m_Text = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_Background;
    QString m_Title;
    QString m_Suffix;
    QFont m_TitleFont;
};

// The About box everywhere else: the program icon beside the text, and tips.
class CPlainAboutDlg : public CToolTipDialog {
    Q_OBJECT
public:
    explicit CPlainAboutDlg(QWidget* parent = nullptr, std::function<bool()> tooltipsOn = {});

    QLabel* m_Text = nullptr;
};
