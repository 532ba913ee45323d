// The controls draw in their own colours, also inside a dialog whose colours
// are set after the controls were attached.
#include "ui/controls/CBlueListBox.h"
#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CGreenStatic.h"
#include "ui/controls/CHexBlockEdit.h"
#include "ui/controls/CHexLineEdit.h"
#include "ui/controls/CRedStatic.h"
#include "ui/framework/Application.h"
#include "tests/ui/controls/Pixels.h"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QColor kBackground(240, 255, 240);
const QColor kWhite(255, 255, 255);

// Sharp glyphs, so text pixels have exactly the text colour.
QFont sharpFont()
{
    QFont font;
    font.setPixelSize(20);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

using pixels::count;
using pixels::render;

// The dialog colours a framework window gets, with contrasting roles a child
// would inherit if it had no colours of its own.
void colourAsDialog(QWidget* dialog)
{
    fw::applyDialogColours(dialog);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::gray);
    palette.setColor(QPalette::Text, Qt::black);
    dialog->setPalette(palette);
}

struct ColourCase {
    const char* name;
    std::function<QWidget*(QWidget*)> make; // attaches the control, with some text
    QColor text;
    QColor background;
    QPoint backgroundAt; // a point clear of text and frame
    bool ownBackground = true; // false: the label shows what lies behind it
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

QLabel* label(QLabel* control)
{
    control->setText("MMM");
    return control;
}

const ColourCase kCases[] = {
    { "CBlueStatic", [](QWidget* p) { return label(new CBlueStatic(p)); }, QColor(0, 0, 255), Qt::gray, { 2, 2 }, false },
    { "CRedStatic", [](QWidget* p) { return label(new CRedStatic(p)); }, QColor(255, 0, 0), Qt::gray, { 2, 2 }, false },
    { "CGreenStatic", [](QWidget* p) { return label(new CGreenStatic(p)); }, QColor(0, 255, 0), Qt::gray, { 2, 2 }, false },
    { "CHexLineEdit",
        [](QWidget* p) {
            auto* edit = new CHexLineEdit(p);
            edit->setText("00 11");
            return edit;
        },
        QColor(255, 0, 0), kWhite, { 150, 20 } },
    { "CHexBlockEdit",
        [](QWidget* p) {
            auto* edit = new CHexBlockEdit(p);
            edit->setText("00112233");
            return edit;
        },
        QColor(255, 0, 0), kWhite, { 150, 20 } },
    { "CBlueListBox",
        [](QWidget* p) {
            auto* list = new CBlueListBox(p);
            list->addItem("00112233");
            return list;
        },
        QColor(0, 0, 255), kWhite, { 150, 30 } },
};

class ColourTest : public testing::TestWithParam<ColourCase> {
protected:
    void SetUp() override
    {
        control = GetParam().make(&dialog);
        control->setFont(sharpFont());
        control->setGeometry(0, 0, 180, 40);
    }

    void expectOwnColours()
    {
        const QImage image = render(*control);
        EXPECT_EQ(image.pixelColor(GetParam().backgroundAt), GetParam().background);
        EXPECT_GT(count(image, GetParam().text), 10);
        // Nothing of the dialog's colours inside the control's frame.
        if (GetParam().ownBackground) {
            EXPECT_EQ(count(image.copy(image.rect().adjusted(3, 3, -3, -3)), Qt::gray), 0);
        }
    }

    QWidget dialog;
    QWidget* control = nullptr;
};

TEST_P(ColourTest, HoldsInADialogColouredLater)
{
    colourAsDialog(&dialog);
    expectOwnColours();
}

// As when a framework carries the template control's palette over to it.
TEST_P(ColourTest, HoldsAgainstAPaletteSetOnIt)
{
    colourAsDialog(&dialog);
    control->setPalette(dialog.palette());
    expectOwnColours();
}

TEST_P(ColourTest, HoldsWhenMovedToAnotherParent)
{
    QWidget other;
    colourAsDialog(&other);
    control->setParent(&other);
    expectOwnColours();
    control->setParent(&dialog);
}

TEST_P(ColourTest, DisabledTextIsNotInTheColour)
{
    control->setEnabled(false);
    EXPECT_EQ(count(render(*control), GetParam().text), 0);
}

// A coloured label inside a group box blends into the box's interior, which
// the style may shade apart from the dialog.
TEST(ColouredStatic, ShowsTheGroupBoxInteriorBehindItsText)
{
    QWidget dialog;
    fw::applyDialogColours(&dialog);
    dialog.resize(300, 200);
    auto* box = new QGroupBox(QStringLiteral("Group"), &dialog);
    box->setGeometry(10, 10, 280, 180);
    auto* status = label(new CBlueStatic(box));
    status->setFont(sharpFont());
    status->setGeometry(20, 60, 200, 40);
    const QImage image = render(dialog);
    const QPoint insideBox(10 + 20 + 210, 10 + 60 + 2); // beside the label, in the box
    const QPoint behindText(10 + 20 + 2, 10 + 60 + 2); // inside the label, clear of its text
    EXPECT_EQ(image.pixelColor(behindText), image.pixelColor(insideBox));
    EXPECT_GT(count(image, QColor(0, 0, 255)), 10);
}

INSTANTIATE_TEST_SUITE_P(Controls, ColourTest, testing::ValuesIn(kCases),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
