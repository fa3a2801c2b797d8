#pragma once
#include <QColor>

namespace korvale {

// Radius to colour: a perceptually even scale from dark violet (smallest)
// through blue and green to yellow (largest), readable by most colour-blind
// viewers. A range of zero width maps everything to the middle colour.
class ColourScale {
  public:
    ColourScale(double low, double high) : low_(low), high_(high) {}
    // Every value in one colour (the holes).
    static ColourScale Uniform(const QColor& colour) {
        ColourScale s(0, 0);
        s.uniform_ = colour;
        return s;
    }
    QColor colourAt(double value) const;
    // The colour at a fraction 0..1 of the scale.
    static QColor colourAtFraction(double t);
    double low() const { return low_; }
    double high() const { return high_; }

  private:
    double low_, high_;
    QColor uniform_;  // valid for a one-colour scale
};

}  // namespace korvale
