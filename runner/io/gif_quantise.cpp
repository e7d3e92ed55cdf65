#include "io/gif_quantise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr int kNetSize = GIF_PALETTE_SIZE;
// Neurons 0 to 2 are reserved: black, white and the first sample's colour.
constexpr int kSpecials = 3;
constexpr int kBackgroundNeuron = 2;
constexpr int kCycles = 100;
// The radius is kept scaled by 2^6 so that it can shrink by small fractions.
constexpr int kRadiusBiasShift = 6;
constexpr int kInitialBiasedRadius = 32 << kRadiusBiasShift;
constexpr int kRadiusDecrease = 30;
// The learning rate is an integer scaled by 2^10.
constexpr int kInitialAlpha = 1 << 10;
constexpr double kAlphaScale = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = 1.0;  // beta x gamma, gamma being 1,024
// Start of the nearest-colour search: above any real distance (at most 3 x 255).
constexpr int kSearchStart = 1000;

// One colour in the network's channel order.
struct Sample {
    double blue;
    double green;
    double red;
};

struct Network {
    Sample colour[kNetSize];
    double frequency[kNetSize];
    double bias[kNetSize];
};

// The learned colours sorted by green, and for each green value where to start looking.
struct SortedMap {
    int bgr[kNetSize][3];
    int greenIndex[256];
};

}  // namespace

static Sample SampleOf(uint32_t pixel) {
    return Sample{static_cast<double>((pixel >> 16) & 0xFF), static_cast<double>((pixel >> 8) & 0xFF),
                  static_cast<double>(pixel & 0xFF)};
}

static double Distance(const Sample& a, const Sample& b) {
    return std::fabs(a.blue - b.blue) + std::fabs(a.green - b.green) + std::fabs(a.red - b.red);
}

static void InitNetwork(Network& net) {
    net.colour[0] = Sample{0, 0, 0};
    net.colour[1] = Sample{255, 255, 255};
    net.colour[kBackgroundNeuron] = Sample{0, 0, 0};
    for (int i = kSpecials; i < kNetSize; ++i) {
        const double grey = (i - kSpecials) * 255.0 / (kNetSize - kSpecials);
        net.colour[i] = Sample{grey, grey, grey};
    }
    for (int i = 0; i < kNetSize; ++i) {
        net.frequency[i] = 1.0 / kNetSize;
        net.bias[i] = 0.0;
    }
}

// The reserved neuron whose colour is exactly the sample's, else -1.
static int FindSpecial(const Network& net, const Sample& s) {
    for (int i = 0; i < kSpecials; ++i) {
        const Sample& c = net.colour[i];
        if (c.blue == s.blue && c.green == s.green && c.red == s.red) return i;
    }
    return -1;
}

// The neuron that wins the sample: the nearest once each neuron's bias is taken off. The
// biases keep rarely winning neurons in play, so the palette spreads over the colours.
static int Contest(Network& net, const Sample& s) {
    double bestDistance = std::numeric_limits<double>::max();
    double bestBiased = bestDistance;
    int nearest = kSpecials;
    int winner = kSpecials;
    for (int i = kSpecials; i < kNetSize; ++i) {
        const double distance = Distance(net.colour[i], s);
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = i;
        }
        const double biased = distance - net.bias[i];
        if (biased < bestBiased) {
            bestBiased = biased;
            winner = i;
        }
        net.frequency[i] -= kBeta * net.frequency[i];
        net.bias[i] += kBetaGamma * net.frequency[i];
    }
    net.frequency[nearest] += kBeta;
    net.bias[nearest] -= kBetaGamma;
    return winner;
}

static void MoveTowards(Sample& c, const Sample& s, double factor) {
    c.blue -= (c.blue - s.blue) * factor;
    c.green -= (c.green - s.green) * factor;
    c.red -= (c.red - s.red) * factor;
}

// Moves the winner's neighbours within radius towards the sample, nearer ones more.
static void MoveNeighbours(Network& net, int radius, int winner, const Sample& s, int alpha) {
    const int high = std::min(winner + radius, kNetSize);
    const int low = std::max(winner - radius, kSpecials - 1);
    const double radiusSquared = static_cast<double>(radius) * radius;
    int up = winner + 1;
    int down = winner - 1;
    for (int k = 0; up < high || down > low; ++k) {
        const double factor =
            alpha * (radiusSquared - static_cast<double>(k) * k) / (kAlphaScale * radiusSquared);
        if (up < high) MoveTowards(net.colour[up++], s, factor);
        if (down > low) MoveTowards(net.colour[down--], s, factor);
    }
}

// The step of the sample walk: a prime that does not divide the pixel count, so the walk
// visits pixels spread over the whole frame before it comes back.
static int64_t WalkStep(int64_t count) {
    if (count % 499 != 0) return 499;
    if (count % 491 != 0) return 491;
    if (count % 487 != 0) return 487;
    return 503;
}

static void Learn(Network& net, const uint32_t* pixels, int64_t count, int32_t samplingFactor) {
    const int64_t samples = count / samplingFactor;
    // A frame of fewer than 100 samples would give cycles of no steps: one step at least.
    const int64_t cycleLength = std::max<int64_t>(1, samples / kCycles);
    const int alphaDecrease = 30 + (samplingFactor - 1) / 3;
    const int64_t step = WalkStep(count);
    int alpha = kInitialAlpha;
    int biasedRadius = kInitialBiasedRadius;
    int radius = biasedRadius >> kRadiusBiasShift;
    int64_t position = 0;
    for (int64_t i = 0; i < samples;) {
        const Sample s = SampleOf(pixels[position]);
        if (i == 0) net.colour[kBackgroundNeuron] = s;
        int winner = FindSpecial(net, s);
        if (winner < 0) winner = Contest(net, s);
        if (winner >= kSpecials) {
            MoveTowards(net.colour[winner], s, alpha / kAlphaScale);
            if (radius != 0) MoveNeighbours(net, radius, winner, s, alpha);
        }
        position = (position + step) % count;
        ++i;
        if (i % cycleLength == 0) {
            alpha -= alpha / alphaDecrease;
            biasedRadius -= biasedRadius / kRadiusDecrease;
            radius = biasedRadius >> kRadiusBiasShift;
            if (radius <= 1) radius = 0;
        }
    }
}

static int ToChannel(double value) {
    return std::clamp(static_cast<int>(value + 0.5), 0, 255);
}

// Rounds the network into map entries, sorts them by green (selection sort, so equal
// greens keep a fixed order) and builds the green index.
static void BuildMap(const Network& net, SortedMap& map) {
    for (int i = 0; i < kNetSize; ++i) {
        map.bgr[i][0] = ToChannel(net.colour[i].blue);
        map.bgr[i][1] = ToChannel(net.colour[i].green);
        map.bgr[i][2] = ToChannel(net.colour[i].red);
    }
    int previousGreen = 0;
    int start = 0;
    for (int i = 0; i < kNetSize; ++i) {
        int smallest = i;
        for (int j = i + 1; j < kNetSize; ++j)
            if (map.bgr[j][1] < map.bgr[smallest][1]) smallest = j;
        if (smallest != i)
            for (int c = 0; c < 3; ++c) std::swap(map.bgr[i][c], map.bgr[smallest][c]);
        const int green = map.bgr[i][1];
        if (green != previousGreen) {
            map.greenIndex[previousGreen] = (start + i) >> 1;
            for (int g = previousGreen + 1; g < green; ++g) map.greenIndex[g] = i;
            previousGreen = green;
            start = i;
        }
    }
    map.greenIndex[previousGreen] = (start + kNetSize - 1) >> 1;
    for (int g = previousGreen + 1; g < 256; ++g) map.greenIndex[g] = kNetSize - 1;
}

// The distance of a map entry (blue, green, red) to the colour (b, g, r).
static int EntryDistance(const int* entry, int b, int g, int r) {
    return std::abs(entry[0] - b) + std::abs(entry[1] - g) + std::abs(entry[2] - r);
}

// The map position nearest to (b, g, r): searched outward from the green index, each
// direction stopping once the green difference alone is no better than the best.
static int Nearest(const SortedMap& map, int b, int g, int r) {
    int bestDistance = kSearchStart;
    int best = 0;
    int up = map.greenIndex[g];
    int down = up - 1;
    while (up < kNetSize || down >= 0) {
        if (up < kNetSize) {
            const int* entry = map.bgr[up];
            if (entry[1] - g >= bestDistance) {
                up = kNetSize;
            } else {
                const int distance = EntryDistance(entry, b, g, r);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = up;
                }
                ++up;
            }
        }
        if (down >= 0) {
            const int* entry = map.bgr[down];
            if (g - entry[1] >= bestDistance) {
                down = -1;
            } else {
                const int distance = EntryDistance(entry, b, g, r);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = down;
                }
                --down;
            }
        }
    }
    return best;
}

bool Gif_Quantise(const uint32_t* pixels, int64_t count, int32_t samplingFactor,
                  GifRgb palette[GIF_PALETTE_SIZE], uint8_t* indexes) {
    if (pixels == nullptr || indexes == nullptr || count < GIF_QUANTISE_MIN_PIXELS) return false;
    const int32_t factor = std::max(samplingFactor, 1);
    auto net = std::make_unique<Network>();
    InitNetwork(*net);
    Learn(*net, pixels, count, factor);
    auto map = std::make_unique<SortedMap>();
    BuildMap(*net, *map);
    for (int i = 0; i < kNetSize; ++i) {
        palette[i].red = static_cast<uint8_t>(map->bgr[i][2]);
        palette[i].green = static_cast<uint8_t>(map->bgr[i][1]);
        palette[i].blue = static_cast<uint8_t>(map->bgr[i][0]);
    }
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        indexes[i] =
            static_cast<uint8_t>(Nearest(*map, static_cast<int>((p >> 16) & 0xFF),
                                         static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)));
    }
    return true;
}
