// Corvid's string table, menu, toolbar, accelerators and icon.
#include "corvid/res/CorvidResources.h"
#include "ui/framework/DrawnIcon.h"

#include <QPainter>

namespace corvid {
namespace res {

std::span<const fw::DialogTemplate> dialogs();

namespace {

using namespace corvid::ids;
using fw::MenuItemKind;

constexpr fw::StringEntry kStrings[] = {
    { IDS_DOCUMENT_TEMPLATE, "Demo\nFM1208\nFM1208\n\n\nCorvid.Document\nFM1208 Document" },
    { IDS_APP_TITLE, "Corvid" },
    { IDS_IDLE_MESSAGE, "就绪" },
    // Commands: "status-bar prompt\ntool tip".
    { ID_CONNECT, "连接读写器\n连接" },
    { ID_DISCONNECT, "断开读写器\n断开" },
    { ID_VIEW_DIRECTORY, "目录管理\n目录管理" },
    { ID_VIEW_KEYS, "密钥管理\n密钥管理" },
    { ID_VIEW_FILES, "应用文件\n应用文件" },
    { ID_VIEW_PURSE, "消费管理\n消费管理" },
    { ID_EXIT_SYSTEM, "退出系统\n退出" },
    { ID_APP_ABOUT, "显示程序信息、版本号和版权\n关于" },
};

constexpr fw::MenuItemTemplate kMainMenu[] = {
    { MenuItemKind::Popup, 0, "设备管理" },
    { MenuItemKind::Command, ID_CONNECT, "连接" },
    { MenuItemKind::Command, ID_DISCONNECT, "断开" },
    { MenuItemKind::EndPopup, 0, "" },
    { MenuItemKind::Command, ID_VIEW_DIRECTORY, "目录管理" },
    { MenuItemKind::Command, ID_VIEW_KEYS, "密钥管理" },
    { MenuItemKind::Command, ID_VIEW_FILES, "应用文件" },
    { MenuItemKind::Command, ID_VIEW_PURSE, "消费管理" },
    { MenuItemKind::Command, ID_EXIT_SYSTEM, "退出系统" },
    { MenuItemKind::Popup, 0, "帮助(&H)" },
    { MenuItemKind::Command, ID_APP_ABOUT, "关于 Corvid(&A)..." },
    { MenuItemKind::EndPopup, 0, "" },
};

constexpr fw::MenuTemplate kMenus[] = { { IDR_MAINFRAME, kMainMenu } };

constexpr int kMainToolbar[] = { ID_APP_ABOUT };
constexpr fw::ToolbarTemplate kToolbars[] = { { IDR_MAINFRAME, 16, 15, kMainToolbar } };

constexpr fw::AcceleratorEntry kMainAccelerators[] = {
    { "Ctrl+N", ID_FILE_NEW },
    { "Ctrl+O", ID_FILE_OPEN },
    { "Ctrl+S", ID_FILE_SAVE },
    { "Ctrl+P", ID_FILE_PRINT },
    { "Ctrl+Z", ID_EDIT_UNDO },
    { "Ctrl+X", ID_EDIT_CUT },
    { "Ctrl+C", ID_EDIT_COPY },
    { "Ctrl+V", ID_EDIT_PASTE },
    { "Alt+Backspace", ID_EDIT_UNDO },
    { "Shift+Del", ID_EDIT_CUT },
    { "Ctrl+Ins", ID_EDIT_COPY },
    { "Shift+Ins", ID_EDIT_PASTE },
    { "F6", ID_NEXT_PANE },
    { "Shift+F6", ID_PREV_PANE },
};

constexpr fw::AcceleratorTable kAccelerators[] = { { IDR_MAINFRAME, kMainAccelerators } };

// The application icon: a contactless card with its chip, on a 16-unit grid.
void drawCard(QPainter& p, const QSize& size)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / 16.0, size.height() / 16.0);
    p.setPen(QPen(QColor(30, 70, 140), 0.8));
    p.setBrush(QColor(120, 170, 230));
    p.drawRoundedRect(QRectF(1, 3.5, 14, 9), 1.2, 1.2);
    p.setPen(QPen(QColor(140, 100, 20), 0.5));
    p.setBrush(QColor(235, 190, 60));
    p.drawRoundedRect(QRectF(3, 6, 3.5, 3), 0.5, 0.5);
    p.setPen(QPen(QColor(30, 45, 70), 0.7));
    p.setBrush(Qt::NoBrush);
    for (qreal r : { 1.5, 2.7 }) p.drawArc(QRectF(10 - r, 8 - r, 2 * r, 2 * r), -60 * 16, 120 * 16);
}

QIcon icon(int id)
{
    if (id != IDI_MAINFRAME) return {};
    return fw::drawnIcon(&drawCard, { QSize(16, 16), QSize(32, 32), QSize(48, 48) });
}

// The framework's About button: a question mark.
void drawQuestionMark(QPainter& p, const QSize& size)
{
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(13 * size.height() / 15);
    p.setFont(font);
    p.setPen(QColor(30, 70, 140));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("?"));
}

QIcon toolbarButton(int toolbarId, int command)
{
    if (toolbarId != IDR_MAINFRAME || command != ID_APP_ABOUT) return {};
    return fw::drawnIcon(&drawQuestionMark, { QSize(16, 15) });
}

} // namespace
} // namespace res

const fw::ResourceSet& corvidResources()
{
    static const fw::ResourceSet set {
        .dialogs = res::dialogs(),
        .strings = res::kStrings,
        .menus = res::kMenus,
        .toolbars = res::kToolbars,
        .accelerators = res::kAccelerators,
        .icon = &res::icon,
        .toolbarButton = &res::toolbarButton,
    };
    return set;
}

} // namespace corvid
