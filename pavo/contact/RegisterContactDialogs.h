// The dialogs of this area reached through the card operation tree.
#pragma once

void registerContactDialogs();
