// SPDX-License-Identifier: MIT
#include "Resampler.h"

#include <soxr.h>

namespace kadrune {

CResampler::~CResampler()
{
    // Null when Open never ran or failed, so there is nothing to free.
    if (m_soxr)
        soxr_delete(m_soxr);
}

bool CResampler::Open(uint32_t from, uint32_t to, unsigned channels, std::string* why)
{
    // Interleaved doubles on both sides, matching the pointers Process hands over.
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    // sox's "rate -v" bandwidth: flat to 95% of the lower Nyquist rate.
    quality.passband_end = 0.95;
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    m_soxr = soxr_create(double(from), double(to), channels, &error, &io, &quality, &runtime);
    if (!m_soxr || error) {
        if (why)
            *why = std::string("the resampler cannot start: ") + (error ? error : "no memory");
        if (m_soxr)
            soxr_delete(m_soxr);
        // Cleared after the delete, or the destructor would free the same handle again.
        m_soxr = nullptr;
        return false;
    }
    return true;
}

size_t CResampler::Process(const double* in, size_t inFrames, size_t* used, double* out,
                           size_t outFrames)
{
    size_t idone = 0, odone = 0;
    // A null input is libsoxr's end-of-input signal and goes with a length of 0. An error is
    // reported as 0 frames given.
    if (soxr_process(m_soxr, in, in ? inFrames : 0, &idone, out, outFrames, &odone) != nullptr)
        odone = 0;
    // Input beyond this count was not consumed: the caller has to offer it again.
    if (used)
        *used = idone;
    return odone;
}

} // namespace kadrune
