/*
 * Reads the alert dialog's typed fields into AlertSettings and writes settings back into fields.
 * Reading checks the upper limit, the lower limit and the minimum move in that order, and returns
 * the first field's Japanese message. Only after that does it apply the rules that relate the
 * fields. A refusal carries no settings, and a success carries an empty error.
 */
#include "window/alert_form.h"

#include "common/c_number.h"
#include "market/number_format.h"
#include "window/typed_number.h"

namespace pricelet {

namespace {

using Kind = TypedNumber::Kind;

// "%f" without the zeros a typed number would not have had.
std::string ShortDecimal(double value) {
    // Trailing zeros, then a bare point, are stripped, so 0.5 becomes "0.500000", then "0.5".
    std::string text = FormatFixed(value, 6);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Any kind but kNumber gives no limit; kNotANumber is refused before this is called.
std::optional<double> LimitOf(const TypedNumber& number) {
    return number.kind == Kind::kNumber ? std::optional<double>(number.value) : std::nullopt;
}

}  // namespace

AlertFormReading ReadAlertForm(const AlertForm& form) {
    const TypedNumber upper = ReadTypedPrice(form.upper);
    if (upper.kind == Kind::kNotANumber) {
        return {std::nullopt, "上限の価格は数字で入力してください(例: 5,500,000)。"};
    }
    const TypedNumber lower = ReadTypedPrice(form.lower);
    if (lower.kind == Kind::kNotANumber) {
        return {std::nullopt, "下限の価格は数字で入力してください(例: 4,800,000)。"};
    }
    const TypedNumber minMove = ReadTypedPercent(form.minMovePercent);
    if (minMove.kind == Kind::kNotANumber) {
        return {std::nullopt,
                "バルーンを出す最小の変動幅は0から100までの数字(%)で入力してください。"};
    }
    AlertSettings settings;
    settings.enabled = form.enabled;
    settings.upper = LimitOf(upper);
    settings.lower = LimitOf(lower);
    settings.currency = form.currency;
    // A minimum-move field with no number means 0, so every move qualifies.
    settings.minMovePercent = minMove.kind == Kind::kNumber ? minMove.value : 0.0;
    // Equal limits are refused too, since the lower limit must be strictly below the upper.
    if (settings.upper && settings.lower && *settings.lower >= *settings.upper) {
        return {std::nullopt, "下限は上限より低い価格にしてください。"};
    }
    // A disabled alert may keep no limits; an enabled one needs at least one.
    if (settings.enabled && !settings.upper && !settings.lower) {
        return {std::nullopt, "アラートを使うには上限か下限の価格を入力してください。"};
    }
    return {settings, ""};
}

AlertForm AlertFormOf(const AlertSettings& settings) {
    AlertForm form;
    form.enabled = settings.enabled;
    // A missing limit shows as an empty field, which reads back as no limit.
    form.upper = settings.upper ? GroupDigits(ShortDecimal(*settings.upper)) : "";
    form.lower = settings.lower ? GroupDigits(ShortDecimal(*settings.lower)) : "";
    form.currency = settings.currency;
    form.minMovePercent = ShortDecimal(settings.minMovePercent);
    return form;
}

}  // namespace pricelet
