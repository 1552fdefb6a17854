#pragma once

#include <QAbstractButton>
#include <QPixmap>

// One button of the main window's toolbar: draws one of its images (normal,
// focused, disabled) and is exactly the size of its image. It does not keep
// the keyboard focus after a click, so the list keeps it.
class CToolbarButton : public QAbstractButton {
public:
    // id: the button's own identifier; command: the command it sends.
    CToolbarButton(int id, int command, QWidget* parent = nullptr);

    int Id() const { return m_Id; }
    int Command() const { return m_Command; }

    // A null disabled image means the normal one is drawn when disabled.
    void SetImages(const QPixmap& normal, const QPixmap& focused, const QPixmap& disabled);
    // The image drawn for the button's state now.
    const QPixmap& CurrentImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_Id;
    int m_Command;
    QPixmap m_Normal;
    QPixmap m_Focused;
    QPixmap m_Disabled;
};
