#include "corvid/CView4.h"

#include <algorithm>

#include "corvid/CorvidLog.h"
#include "corvid/CorvidPresets.h"
#include "corvid/CosFields.h"
#include "kelt/include/kelt.h"
#include "corvid/res/ids.h"

using namespace corvid::ids;
using namespace cosfields;

namespace {
constexpr unsigned char kUserPin = 3;
}

CView4::CView4()
    : CFormView(IDD_PURSE_FORM)
{
    for (int id : { IDC_PURSE_PIN, IDC_PURSE_LOAD_KEY, IDC_PURSE_PURCHASE_KEY }) attach<CCosHexEdit>(id);
    for (int id : { IDC_PURSE_CREDIT_AMOUNT, IDC_PURSE_PURCHASE_AMOUNT }) attach<CCosDigitEdit>(id);
    controls().onClicked(IDC_PURSE_VERIFY, [this] { OnVerifyPin(); });
    controls().onClicked(IDC_PURSE_CREDIT, [this] { OnCredit(); });
    controls().onClicked(IDC_PURSE_PURCHASE, [this] { OnPurchase(); });
    controls().onClicked(IDC_PURSE_BALANCE, [this] { OnBalance(); });
}

void CView4::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    const QString key = CorvidPresetValue(CorvidPreset::ApplicationKey);
    setItemText(IDC_PURSE_PIN, CorvidPresetValue(CorvidPreset::UserPin));
    setItemText(IDC_PURSE_CREDIT_AMOUNT, QStringLiteral("10000"));
    setItemText(IDC_PURSE_LOAD_KEY, key);
    setItemText(IDC_PURSE_PURCHASE_AMOUNT, QStringLiteral("100"));
    setItemText(IDC_PURSE_PURCHASE_KEY, key);
    setItemText(IDC_PURSE_BALANCE_TEXT, QString());
}

void CView4::OnVerifyPin()
{
    if (ReaderNotConnected()) return;
    const QString text = itemText(IDC_PURSE_PIN);
    if (!IsPinLength(text.size())) {
        AddLog(QStringLiteral("口令数据位数错误"));
        return;
    }
    QByteArray pin;
    if (!KeyBytes(text, pin)) return;
    const int status = RKCosVerifyKey(g_hReader, reinterpret_cast<const unsigned char*>(pin.constData()),
        static_cast<unsigned char>(pin.size()), kUserPin);
    LogResult(status, QStringLiteral("验证口令成功"), QStringLiteral("验证口令失败"));
}

void CView4::Transact(int keyId, int amountId, PurseCall call, const PurseTexts& texts)
{
    if (ReaderNotConnected()) return;
    const QString keyText = itemText(keyId);
    if (!IsKeyLength(keyText.size())) {
        AddLog(QString::fromUtf16(texts.keyTooShort));
        return;
    }
    QByteArray key;
    if (!KeyBytes(keyText, key)) return;
    const QString amountText = itemText(amountId);
    if (amountText.isEmpty()) {
        AddLog(QStringLiteral("请填入数额"));
        return;
    }
    // The purse's amount is a signed 32-bit field: a larger number would
    // reach the card as another amount.
    bool fits = false;
    const int32_t amount = amountText.toInt(&fits);
    if (!fits) {
        const bool digitsOnly = std::all_of(amountText.begin(), amountText.end(), [](QChar c) { return c.isDigit(); });
        AddLog(digitsOnly ? QStringLiteral("数额太大，不能超过2147483647") : QStringLiteral("数额应为整数"));
        return;
    }
    const int status = call(g_hReader, 0, amount, kTransaction, reinterpret_cast<const unsigned char*>(key.constData()),
        static_cast<unsigned char>(key.size()));
    LogResult(status, QString::fromUtf16(texts.success), QString::fromUtf16(texts.failure));
}

void CView4::OnCredit()
{
    Transact(IDC_PURSE_LOAD_KEY, IDC_PURSE_CREDIT_AMOUNT, &RKCosCredit, { u"圈存密钥位数不足", u"存款成功", u"存款失败" });
}

void CView4::OnPurchase()
{
    Transact(IDC_PURSE_PURCHASE_KEY, IDC_PURSE_PURCHASE_AMOUNT, &RKCosPurchase,
        { u"消费密钥位数不足", u"消费成功", u"消费失败" });
}

void CView4::OnBalance()
{
    if (ReaderNotConnected()) return;
    int32_t balance = 0;
    const int status = RKCosGetBalance(g_hReader, &balance);
    if (status != 0) {
        AddLog(QStringLiteral("查询余款失败"));
        AddLog(FormatError(status));
        return;
    }
    AddLog(QStringLiteral("查询余款成功"));
    setItemText(IDC_PURSE_BALANCE_TEXT, QString::asprintf("%d", static_cast<int>(balance)));
}
