#include "prefs/propertysheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent)
    : QWidget(parent), m_Caption(caption)
{}

void CPropertyPage::EnsureCreated()
{
    if (m_Created)
        return;
    m_Created = true;
    OnInitDialog();
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("propertySheet"));
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    m_Tabs->setObjectName(QStringLiteral("sheetTabs"));
    layout->addWidget(m_Tabs);
    // Room for a full path at the least. A minimum width on the tabs
    // themselves would replace the width their pages ask for, and a page
    // wider than that would be drawn over itself.
    layout->addItem(new QSpacerItem(400, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("sheetButtons"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPropertySheet::reject);
    connect(m_Tabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnTabChanged);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    m_Pages.push_back(page);
    m_Switching = true;
    m_Tabs->addTab(page, page->Caption());
    m_Switching = false;
    if (m_Active < 0) {
        m_Active = 0;
        m_Tabs->setCurrentIndex(0);
    }
}

CPropertyPage* CPropertySheet::ActivePage() const
{
    return m_Active >= 0 ? m_Pages[size_t(m_Active)] : nullptr;
}

void CPropertySheet::setVisible(bool visible)
{
    // The first page is built before the window is placed, so that the
    // sheet is centred at its real size.
    if (visible && !isVisible())
        if (CPropertyPage* page = ActivePage()) {
            page->EnsureCreated();
            FitPages(page);
            adjustSize();
        }
    QDialog::setVisible(visible);
}

void CPropertySheet::FitPages(CPropertyPage* built)
{
    // The page's layout was made after the page joined the tabs: its size
    // reaches the sheet only once the layouts above it have heard of it,
    // which Qt does later, after the page has been drawn too small.
    if (QLayout* pageLayout = built->layout())
        pageLayout->activate();
    built->updateGeometry();
    m_Tabs->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    // A page built just now may need more room than the sheet has.
    resize(size().expandedTo(minimumSizeHint()).expandedTo(sizeHint()));
}

bool CPropertySheet::SetActivePage(int index)
{
    m_Tabs->setCurrentIndex(index);
    return m_Active == index;
}

void CPropertySheet::OnTabChanged(int index)
{
    if (m_Switching || index == m_Active || index < 0)
        return;
    // The old page stays in front while it checks, so that the focus it
    // moves on a failure lands in a visible field.
    m_Switching = true;
    m_Tabs->setCurrentIndex(m_Active);
    m_Switching = false;
    CPropertyPage* old = ActivePage();
    if (old && old->IsCreated() && !old->OnKillActive())
        return;
    m_Switching = true;
    m_Active = index;
    CPropertyPage* page = m_Pages[size_t(index)];
    const bool built = !page->IsCreated();
    page->EnsureCreated();
    m_Tabs->setCurrentIndex(index);
    m_Switching = false;
    if (built)
        FitPages(page);
}

void CPropertySheet::accept()
{
    CPropertyPage* active = ActivePage();
    if (active && active->IsCreated() && !active->OnKillActive())
        return;
    for (CPropertyPage* page : m_Pages)
        if (page->IsCreated())
            page->OnOK();
    QDialog::accept();
}
