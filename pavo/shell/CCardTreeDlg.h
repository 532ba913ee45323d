// The tree pane along the left edge of the view: the card operation tree, the
// only way into the card dialogs.
#pragma once

#include "ui/framework/Dialog.h"

#include <QIcon>

#include <array>
#include <span>

class CBlueStatic;
class QTreeWidget;
class QTreeWidgetItem;

class CCardTreeDlg : public fw::Dialog {
    Q_OBJECT
public:
    // Item data of a tree node: its operation code (0 for grouping nodes) and
    // the index of its icon in the image list.
    static constexpr int kCodeRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    // One piece of a node text: a string-table entry or a literal.
    struct TextPiece {
        int stringId = 0;
        const char* literal = nullptr;
    };
    struct Node {
        int number;
        int parent; // number of the parent node, 0 for a root
        int image;
        int code;
        std::array<TextPiece, 3> text;
    };
    static std::span<const Node> nodeTable();
    static QString nodeText(const Node& node);

    explicit CCardTreeDlg(QWidget* parent = nullptr);

    // Runs the dialog of an operation code, with its protocol warning first.
    void RunOperation(int code);
    void WarnCardType(int v);

    QTreeWidget* tree() const { return m_pTree; }
    const std::array<QIcon, 4>& imageList() const { return m_imageList; }

protected:
    bool OnInitDialog() override;
    // A pane: nothing closes it but its view.
    void OnOK() override { }
    void OnCancel() override { }
    // Clicks on the tree's empty area keep the selection, and a double-click
    // there acts on the selected node as one on the node itself does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree();
    void OnDblclkTree();

    CBlueStatic* m_pHint = nullptr;
    QTreeWidget* m_pTree = nullptr;
    std::array<QIcon, 4> m_imageList;
};
