// The seconds fields of the loop and marker dialogs. A position is shown to
// the millisecond (the forms give the fields kSecondsDecimals before their
// ranges, which the field rounds too); a field that still shows what it was
// given hands back the exact position it was given, so pressing OK never
// moves an edge or a marker by the rounding of the display.
#pragma once

#include <QDoubleSpinBox>
#include <cmath>

constexpr int kSecondsDecimals = 3;

class CSecondsField {
public:
    // Shows `shown` (the position itself, or a hair before it) in the box and
    // keeps `exact` for the case that the user leaves the field as it is.
    void Show(QDoubleSpinBox* field, double exact, double shown)
    {
        box = field;
        exactValue = exact;
        box->setValue(shown);
        shownValue = box->value();
        // A position the field's range moved (a marker past the song's end)
        // is no position the field shows.
        keepsExact = std::fabs(shownValue - exact) < 0.001;
    }
    double Value() const
    {
        if (!box) return exactValue;
        return keepsExact && box->value() == shownValue ? exactValue : box->value();
    }

private:
    QDoubleSpinBox* box = nullptr;
    double exactValue = 0.0;
    double shownValue = 0.0;
    bool keepsExact = false;
};
