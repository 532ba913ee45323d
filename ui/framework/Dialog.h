// Dialogs built from templates: controls created with their resource ids and
// found by id, dialog units converted from the dialog font as Windows does,
// data exchange between controls and members, and the modal run.
#pragma once

#include "Fonts.h"
#include "Resources.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QRadioButton;

namespace fw {

class DataExchange;

// Dialog base units of a font: the average width of the 52 Latin letters and
// the character height, as GetDialogBaseUnits computes them for a dialog font.
DialogBaseUnits baseUnitsOf(const QFont& font);
QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

// Builds the controls of one template into a host widget and finds them by id.
// Each control gets its id as object name ("1001") and as accessible
// description, and as accessible name its caption, or for a field the label
// right before it in tab order (a hint in parentheses names nothing), or the
// name its template gives; so that screen readers and test clients reach it.
// Captions lose their access-key marks there ("E&xit" is named "Exit").
// The host takes the template's font; tab order is the template order.
class ControlSet {
public:
    ControlSet(QWidget* host, const DialogTemplate& dialogTemplate);
    ~ControlSet();
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;

    const DialogTemplate& dialogTemplate() const { return *m_template; }
    QWidget* host() const { return m_host; }
    DialogBaseUnits baseUnits() const { return m_units; }

    // The control of that id, or nullptr.
    QWidget* item(int id) const;
    template <class T>
    T* itemAs(int id) const { return qobject_cast<T*>(item(id)); }

    // Replaces the control of that id by a widget of class T built on the same
    // parent, carrying over geometry, text, font, enabled and visible state,
    // accessible names, tab order position and style settings; as attaching an
    // MFC control class by data exchange. Returns the new widget (owned by the host).
    template <class T>
    T* attach(int id)
    {
        QWidget* old = item(id);
        if (!old) return nullptr;
        auto* replacement = new T(old->parentWidget());
        replaceControl(id, replacement);
        return replacement;
    }

    // Connects a push button's click (or a check/radio box's click) to a handler.
    // One handler per id, as in a message map: a later call replaces the earlier.
    void onClicked(int id, std::function<void()> handler);
    // Runs the click handler of id as a click would; false when it has none.
    bool trigger(int id) const;

    // The template's default push button, or nullptr. Only it is a default
    // button: other push buttons are pressed by Enter only while focused.
    QPushButton* defaultButton() const;

    // The radio buttons of the group that starts at firstId: up to the next
    // control with the Group style, in template order.
    QList<QRadioButton*> radioGroup(int firstId) const;

    // Control texts as GetDlgItemText / SetDlgItemText.
    QString text(int id) const;
    void setText(int id, const QString& text);
    void enable(int id, bool enabled);

private:
    struct Entry {
        const ControlTemplate* control;
        QPointer<QWidget> widget;
        int group; // the group (Group style) the control belongs to
        std::function<void()> clicked;
    };
    void replaceControl(int id, QWidget* replacement);
    void wire(std::size_t index);
    void applyTabOrder();
    void applyBuddies();
    void fire(std::size_t index) const;
    int indexOf(int id) const;
    QWidget* m_host;
    const DialogTemplate* m_template;
    DialogBaseUnits m_units;
    std::vector<Entry> m_entries;
    QObject m_context; // receiver of the control signals; dies with the set
};

// One exchange between the controls and the members: loading shows members in
// controls, saving reads controls into members and validates them. On the first
// failure it shows the framework's message, focuses the control and stops;
// a refused value never reaches its member.
class DataExchange {
public:
    DataExchange(ControlSet& controls, bool saving);

    bool saving() const { return m_saving; }
    bool failed() const { return m_failed; }

    // Edit or label text; maxChars > 0 also limits the edit ("Enter no more
    // than %1 characters." when a longer text is saved).
    void text(int id, QString& value, int maxChars = 0);
    // Integer in an edit: "Please enter an integer." when it does not parse.
    void integer(int id, int& value);
    // Integer with its range: "Please enter an integer between %1 and %2.".
    void integer(int id, int& value, int minValue, int maxValue);
    // Unsigned 32-bit in an edit: "Please enter a positive integer." when it does not parse.
    void unsignedInteger(int id, unsigned& value);
    // Selected index of a combo box or list box (-1 for none).
    void comboIndex(int id, int& index);
    void listIndex(int id, int& index);
    // Check box state: 0 unchecked, 1 checked.
    void check(int id, int& value);
    // Index of the checked radio button in the group starting at firstId (-1 none).
    void radio(int firstId, int& value);

    // Marks the exchange failed after showing text; for dialog-specific checks.
    // After a failure every further exchange call of this object does nothing;
    // code of DoDataExchange between the calls can test failed().
    void fail(int id, const QString& message);

private:
    QWidget* control(int id);
    ControlSet& m_controls;
    bool m_saving;
    bool m_failed = false;
};

// The behaviour every template window shares: its controls, the data exchange
// and the first-time initialisation. Mixed into Dialog and PropertyPage.
class TemplateWindow {
public:
    virtual ~TemplateWindow() = default;

    ControlSet& controls() { return *m_controls; }
    const ControlSet& controls() const { return *m_controls; }
    QWidget* item(int id) const { return m_controls->item(id); }
    template <class T>
    T* itemAs(int id) const { return m_controls->itemAs<T>(id); }
    template <class T>
    T* attach(int id) { return m_controls->attach<T>(id); }
    QString itemText(int id) const { return m_controls->text(id); }
    void setItemText(int id, const QString& text) { m_controls->setText(id, text); }

    // Loading (false) or saving and validating (true); false when validation failed.
    bool UpdateData(bool saveAndValidate = true);

protected:
    TemplateWindow() = default;
    void buildControls(QWidget* host, int templateId);
    virtual void DoDataExchange(DataExchange&) { }

private:
    std::unique_ptr<ControlSet> m_controls;
};

// A modal (or, for child panes, modeless) dialog from a template.
class Dialog : public QDialog, public TemplateWindow {
    Q_OBJECT
public:
    explicit Dialog(int templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    int templateId() const { return m_templateId; }

    // The argument the dialog was constructed with (a start page, a mode), or -1.
    int runArgument() const { return m_runArgument; }

    // Runs the dialog modally: initialises it, then goes through the modal-run
    // hook when one is installed, else runs the event loop. Returns the end code.
    int DoModal();

    // Builds a modeless child from the template (a pane inside another window).
    void CreateChild(QWidget* parent);

    // Runs OnInitDialog once; DoModal, CreateChild and the first show call it.
    // Tests may call it to initialise a dialog without running it.
    void ensureInitialised();
    bool initialised() const { return m_initialised; }

    // Ends the dialog with result; from OnInitDialog it makes DoModal return at once.
    void EndDialog(int result);

    // Connects a button to a handler; ids 1 (OK) and 2 (Cancel) are connected by default.
    void onCommand(int id, std::function<void()> handler) { controls().onClicked(id, std::move(handler)); }

protected:
    void setRunArgument(int argument) { m_runArgument = argument; }
    // Default: load the members into the controls.
    virtual bool OnInitDialog();
    // Default: save and validate; end with IDOK on success.
    virtual void OnOK();
    // Default: end with IDCANCEL.
    virtual void OnCancel();

    // Enter and Escape as dialog keys (on by default): Enter presses the focused
    // push button, else the default button, else sends IDOK (OnOK when there is
    // no control 1); Escape sends IDCANCEL. Off: both go to the focused control only.
    void setDialogKeysEnabled(bool enabled) { m_dialogKeys = enabled; }

    void reject() override; // Escape and the close button go to OnCancel
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override; // a dialog shown is initialised

private:
    void pressDefault();
    int m_templateId;
    int m_runArgument = -1;
    bool m_initialised = false;
    bool m_dialogKeys = true;
    bool m_ended = false; // EndDialog called before the event loop ran
};

// The modal-run hook: when installed, DoModal hands the initialised dialog to it
// instead of blocking; the hook may work the dialog and returns the end code.
using ModalHook = std::function<int(Dialog& dialog)>;
// Installs hook (an empty function removes it); returns the previous one.
ModalHook setModalHook(ModalHook hook);

} // namespace fw
