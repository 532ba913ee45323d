// The purse form: verify the user PIN, credit with the load key, purchase with
// the purchase key, and show the balance.
#pragma once

#include "corvid/CView.h"

class CView4 : public CFormView {
    Q_OBJECT
public:
    // Passed with every credit and purchase: the sixth byte is 1, all others 0.
    static constexpr unsigned char kTransaction[7] = { 0, 0, 0, 0, 0, 1, 0 };

    CView4();

    void OnInitialUpdate() override;

    void OnVerifyPin();
    void OnCredit();
    void OnPurchase();
    void OnBalance();

private:
    using PurseCall = int (*)(int, unsigned char, int32_t, const unsigned char*, const unsigned char*, unsigned char);
    struct PurseTexts {
        const char16_t* keyTooShort;
        const char16_t* success;
        const char16_t* failure;
    };
    void Transact(int keyId, int amountId, PurseCall call, const PurseTexts& texts);
};
