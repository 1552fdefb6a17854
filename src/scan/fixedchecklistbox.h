#pragma once

#include <QListWidget>

// A list with a check box per line whose text is shown in two columns: the
// part before the first tab on the left, the rest from a fixed column on.
// The column lies past the widest left part, so a long mount point never
// runs into its start folder, but no further than three fifths of the way
// across: a mount point longer than that is shortened in the middle. A
// disabled list shows its lines in grey on the window colour.
class CFixedCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CFixedCheckListBox(QWidget* parent = nullptr);

    // Adds a line with its check box.
    QListWidgetItem* AddLine(const QString& text, bool checked);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);

    // Where the second column begins, from the list's left edge.
    int ColumnX() const;
};
