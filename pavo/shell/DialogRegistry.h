// Card dialogs by class name. Each area registers a factory per dialog class;
// the operation table and the main frame construct dialogs through it, so the
// shell needs no header of a card dialog.
#pragma once

#include "ui/framework/Dialog.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace pavo {

// Builds a dialog; argument is the constructor argument of the operation table
// (a start page, a mode), -1 for a dialog constructed without one.
using DialogFactory = std::function<std::unique_ptr<fw::Dialog>(int argument, QWidget* parent)>;

inline constexpr int kNoArgument = -1;

class DialogRegistry {
public:
    static DialogRegistry& instance();

    // Registers (or replaces) the factory of a class.
    void add(const QString& className, DialogFactory factory);
    void remove(const QString& className);
    bool contains(const QString& className) const;

    // Constructs the dialog of that class, runs it modally and destroys it.
    // False when no factory is registered for the class (nothing runs).
    bool run(const QString& className, int argument, QWidget* parent) const;

private:
    std::map<QString, DialogFactory> m_factories;
};

// The shell's own dialogs that are reached through the registry.
void registerShellDialogs();

} // namespace pavo
