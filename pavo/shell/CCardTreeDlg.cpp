#include "pavo/shell/CCardTreeDlg.h"

#include "ui/controls/CBlueStatic.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CInitPortDlg.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/Operations.h"

#include <QMouseEvent>
#include <QPalette>
#include <QTreeWidget>

#include <map>

using namespace pavo::ids;

namespace {

using Piece = CCardTreeDlg::TextPiece;
constexpr Piece S(int id) { return Piece { id, nullptr }; }
constexpr Piece L(const char* text) { return Piece { 0, text }; }

// Image list indexes.
constexpr int kOperationImage = 0;
constexpr int kRootImage = 1;
constexpr int kCardImage = 2;
constexpr int kProtocolImage = 3;

const QColor kTreeText { 255, 255, 255 };
const QColor kTreeBackground { 0, 139, 139 };

// In insertion order; a parent always comes before its children.
constexpr CCardTreeDlg::Node kNodes[] = {
    { 1, 0, kRootImage, 0, { S(IDS_CONTACTLESS_CARD) } },
    { 2, 0, kRootImage, 0, { S(IDS_CONTACT_CARD) } },
    { 3, 0, kRootImage, 0, { L("125K") } },
    { 4, 0, kRootImage, 0, { S(IDS_DEVICE_OPERATION) } },
    { 5, 1, kProtocolImage, 0, { L("TYPE A") } },
    { 6, 1, kProtocolImage, 0, { L("TYPE B") } },
    { 7, 1, kProtocolImage, 0, { L("ISO15693") } },
    { 8, 7, kOperationImage, 17, { L("I-CODE2"), S(IDS_CARD_OPERATION) } },
    { 9, 5, kCardImage, 0, { L("Mifare One(S50)"), S(IDS_CARD) } },
    { 10, 5, kCardImage, 0, { L("S70 "), S(IDS_CARD) } },
    { 11, 5, kCardImage, 0, { L("Ultralight"), S(IDS_CARD) } },
    { 12, 5, kCardImage, 33, { L("Ultralight-C"), S(IDS_CARD) } },
    { 13, 5, kCardImage, 0, { L("Mifare Pro "), S(IDS_CARD) } },
    { 14, 5, kCardImage, 0, { S(IDS_CONTACTLESS_CPU), S(IDS_CARD) } },
    { 15, 5, kCardImage, 32, { L("Mifare Plus"), S(IDS_CARD) } },
    { 16, 6, kOperationImage, 18, { L("AT88RF020"), S(IDS_CARD_OPERATION) } },
    { 17, 6, kOperationImage, 31, { L("CPU"), S(IDS_CARD) } },
    { 18, 2, kCardImage, 0, { L("CPU"), S(IDS_CARD) } },
    { 19, 2, kCardImage, 0, { L("4442"), S(IDS_CARD) } },
    { 20, 2, kCardImage, 0, { L("4428"), S(IDS_CARD) } },
    { 21, 2, kCardImage, 0, { L("24C64"), S(IDS_CARD) } },
    { 22, 4, kOperationImage, 16, { S(IDS_DEVICE_COMMON_OPERATION) } },
    { 23, 4, kOperationImage, 14, { L("LCD "), S(IDS_OPERATION) } },
    { 24, 4, kOperationImage, 3, { S(IDS_STRENGTHENED_TEST) } },
    { 25, 4, kOperationImage, 26, { S(IDS_CARD_SETTING) } },
    { 26, 3, kOperationImage, 30, { L("ID"), S(IDS_CARD) } },
    { 27, 9, kOperationImage, 7, { S(IDS_LOAD_KEY) } },
    { 28, 9, kOperationImage, 0, { S(IDS_VERIFY_KEY) } },
    { 29, 9, kOperationImage, 1, { S(IDS_READ_WRITE_BLOCK) } },
    { 30, 9, kOperationImage, 2, { S(IDS_AUTO_TEST) } },
    { 31, 9, kOperationImage, 4, { S(IDS_VALUE_OPERATION) } },
    { 32, 9, kOperationImage, 6, { S(IDS_UPDATE), S(IDS_PASSWORD) } },
    { 33, 9, kOperationImage, 15, { L("Mifare One(S50)"), S(IDS_SHORTCUT_READ_WRITE) } },
    { 34, 10, kOperationImage, 20, { S(IDS_LOAD_KEY) } },
    { 35, 10, kOperationImage, 21, { S(IDS_VERIFY_KEY) } },
    { 36, 10, kOperationImage, 22, { S(IDS_READ_WRITE_BLOCK) } },
    { 37, 10, kOperationImage, 23, { S(IDS_AUTO_TEST) } },
    { 38, 10, kOperationImage, 24, { S(IDS_VALUE_OPERATION) } },
    { 39, 10, kOperationImage, 25, { S(IDS_UPDATE), S(IDS_PASSWORD) } },
    { 40, 10, kOperationImage, 19, { L("S70"), S(IDS_SHORTCUT_READ_WRITE) } },
    { 41, 18, kOperationImage, 5, { L("CPU"), S(IDS_CARD), S(IDS_OPERATION) } },
    { 42, 19, kOperationImage, 8, { S(IDS_PASSWORD), S(IDS_OPERATION) } },
    { 43, 19, kOperationImage, 9, { S(IDS_COMMON_DATA_READ_WRITE) } },
    { 44, 19, kOperationImage, 10, { S(IDS_PROTECTION_BITS_READ_WRITE) } },
    { 45, 20, kOperationImage, 28, { L("4428"), S(IDS_CARD), S(IDS_OPERATION) } },
    { 46, 21, kOperationImage, 29, { L("24C64"), S(IDS_CARD), S(IDS_OPERATION) } },
    { 47, 11, kOperationImage, 12, { L("Ultralight "), S(IDS_CARD_OPERATION) } },
    { 48, 13, kOperationImage, 13, { L("Mifare Pro"), S(IDS_CARD_OPERATION) } },
    { 49, 14, kOperationImage, 27, { S(IDS_CONTACTLESS_CPU), S(IDS_CARD_OPERATION) } },
};

constexpr int kImageIcons[] = { IDI_OPERATION, IDI_ROOT, IDI_CARD, IDI_PROTOCOL };

} // namespace

std::span<const CCardTreeDlg::Node> CCardTreeDlg::nodeTable()
{
    return kNodes;
}

QString CCardTreeDlg::nodeText(const Node& node)
{
    QString text;
    for (const TextPiece& piece : node.text) {
        if (piece.stringId != 0)
            text += fw::loadString(piece.stringId);
        else if (piece.literal != nullptr)
            text += QString::fromUtf8(piece.literal);
    }
    return text;
}

CCardTreeDlg::CCardTreeDlg(QWidget* parent)
    : fw::Dialog(IDD_CARD_TREE, parent)
{
    // Enter and Escape belong to the focused control: the pane never closes
    // or presses a button by keyboard.
    setDialogKeysEnabled(false);
}

bool CCardTreeDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    m_pHint = attach<CBlueStatic>(IDC_TREE_HINT);
    m_pTree = itemAs<QTreeWidget>(IDC_CARD_TREE);

    BuildTree();

    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblclkTree(); });
    m_pTree->viewport()->installEventFilter(this);
    return true;
}

bool CCardTreeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pTree != nullptr && watched == m_pTree->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_pTree->indexAt(mouse->position().toPoint()).isValid()) {
                // The item view would clear the selection; the tree keeps it.
                m_pTree->setFocus(Qt::MouseFocusReason);
                if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) OnDblclkTree();
                return true;
            }
        }
    }
    return fw::Dialog::eventFilter(watched, event);
}

void CCardTreeDlg::BuildTree()
{
    for (std::size_t i = 0; i < m_imageList.size(); ++i) m_imageList[i] = fw::loadIcon(kImageIcons[i]);
    m_pTree->setIconSize(QSize(16, 16));
    m_pTree->setHeaderHidden(true);
    m_pTree->setColumnCount(1);

    // Each node is the last child of its parent; all start collapsed.
    std::map<int, QTreeWidgetItem*> inserted;
    for (const Node& node : kNodes) {
        auto* item = node.parent == 0 ? new QTreeWidgetItem(m_pTree) : new QTreeWidgetItem(inserted.at(node.parent));
        item->setText(0, nodeText(node));
        item->setIcon(0, m_imageList[static_cast<std::size_t>(node.image)]);
        item->setData(0, kImageRole, node.image);
        item->setData(0, kCodeRole, node.code);
        inserted[node.number] = item;
    }

    QPalette palette = m_pTree->palette();
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Text, kTreeText);
        palette.setColor(group, QPalette::Base, kTreeBackground);
    }
    m_pTree->setPalette(palette);

    m_pHint->setFont(g_fontBold);
}

void CCardTreeDlg::OnDblclkTree()
{
    // A double-click on a node has selected it with its first click; one on
    // the empty area acts on the node selected before.
    const QList<QTreeWidgetItem*> selected = m_pTree->selectedItems();
    QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.front();
    if (node == nullptr) return;
    const bool hasChild = node->childCount() > 0;
    const int code = node->data(0, kCodeRole).toInt();

    // No reader yet: offer to open one; a leaf's operation runs after the open.
    if (!g_bPortOpen) {
        if (fw::messageBox(this, fw::loadString(IDS_ASK_OPEN_PORT), fw::MB_YESNO) == fw::IDYES) {
            if (hasChild) {
                CInitPortDlg dlg(window());
                dlg.DoModal();
            } else {
                CInitPortDlg dlg(code, window());
                dlg.DoModal();
            }
        }
        return;
    }
    // A grouping node only expands or collapses (the tree does that itself).
    if (hasChild) return;
    RunOperation(code);
}

void CCardTreeDlg::RunOperation(int code)
{
    pavo::runOperation(code, window());
}

void CCardTreeDlg::WarnCardType(int v)
{
    pavo::warnCardType(v, window());
}
