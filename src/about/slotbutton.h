#pragma once

#include <QAbstractButton>
#include <QImage>

class QTimer;
class CReelContent;

// The credits reel: a tall picture drawn once from the content and shown
// through the button's inner area, moving up one step per tick and
// starting over at its top without a gap, like the reel of a slot machine.
// The button is only a picture: it takes no clicks and no focus.
class CSlotButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CSlotButton(QWidget* parent = nullptr);
    ~CSlotButton() override;

    // Draws the reel from the content; a running reel stops meanwhile and
    // goes on from the same offset.
    void Render(const CReelContent& content);
    void Start();
    void Stop();
    bool IsRunning() const;

    // One tick: the reel moves up a step, back to row 0 after its end.
    void OnAnimate();

    const QImage& Reel() const { return m_Reel; }
    int ReelHeight() const { return m_Reel.height(); }
    int Offset() const { return m_Offset; }
    void SetOffset(int offset) { m_Offset = offset; }
    int Delay() const { return m_Delay; }
    QRect InnerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage m_Reel;
    int m_Offset = 0;
    int m_Border = 0;
    int m_Step = 1;
    int m_Delay = 60;
    QTimer* m_Timer;
};
