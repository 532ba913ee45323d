// The Mifare Classic dialogs reached through the card operation tree.
#pragma once

void registerMifareDialogs();
