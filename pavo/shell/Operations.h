// The card operation table: what each operation code of the tree opens, and
// the protocol warning some operations give first.
#pragma once

#include <span>

class QWidget;

namespace pavo {

struct Operation {
    int code;
    int warnCardType; // protocol to warn about first (1 to 3), 0 for none
    const char* dialogClass; // registered class name; nullptr runs nothing
    int argument; // constructor argument, kNoArgument for none
};

std::span<const Operation> operationTable();
const Operation* findOperation(int code);

// Warns that the reader may be set to another protocol than the operation
// needs; shows nothing when v is g_nCardType or not a protocol value.
void warnCardType(int v, QWidget* parent);

// Runs the dialog of an operation code modally: the warning first when the
// table has one, then the registered dialog. An unknown code, or one whose
// dialog is not registered, runs nothing more.
void runOperation(int code, QWidget* parent);

} // namespace pavo
