// The document: Pavo keeps no data of its own, so a new document always
// succeeds and serialisation reads and writes nothing.
#pragma once

class CKelt50Doc {
public:
    bool OnNewDocument() { return true; }
};
