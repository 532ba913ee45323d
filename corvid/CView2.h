// The key form: create the current directory's key file, install keys of five
// kinds, and change a key or the user PIN.
#pragma once

#include "corvid/CView.h"

class CView2 : public CFormView {
    Q_OBJECT
public:
    CView2();

    void OnInitialUpdate() override;

    // The key type of the first checked radio button: 2 external key, 3 user
    // PIN, 1 line protection key, 5 load key, 7 purchase key; 0 for none.
    int GetKeyType() const;

    void OnCreateKeyFile();
    void OnInstallKey();
    void OnUpdateKey();
};
