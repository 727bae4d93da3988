// Writing a clip file of given samples with libsndfile, for tests of reading clips.
#pragma once

#include <QString>

#include <vector>

// Writes samples (interleaved float frames of channels) to path as format (SF_FORMAT_*) at rate
// Hz, with map (SF_CHANNEL_MAP_*) as its channel map where not empty. Float data is written as
// it is, beyond full scale and not-a-number included. False when the file could not be written
// whole; sf_strerror(nullptr) then tells why when the file did not open.
bool writeFloatClip(const QString &path, int format, int channels, int rate,
    const std::vector<float> &samples, const std::vector<int> &map = {});
