// The directory form: select the main application or a directory, verify the
// external key, delete the current directory's file system, create directories.
#pragma once

#include "corvid/CView.h"

class CCorvidView : public CFormView {
    Q_OBJECT
public:
    CCorvidView();

    void OnInitialUpdate() override;

    void OnSelect();
    void OnVerify();
    void OnDelete();
    void OnCreate();

private:
    void OnMainApp();
    void OnGeneralApp();
    void OnSelchangeKind(int index);
    unsigned char CreateRight() const;
};
