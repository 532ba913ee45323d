// The document: holds nothing. One empty document is made at start-up and
// shared by every view of the splitter.
#pragma once

class CCorvidDoc {
public:
    // Whether the document goes with its last view; a view switch turns it off
    // while the old view is destroyed.
    bool m_bAutoDelete = true;
};
