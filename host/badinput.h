// Bad host input: the AMI_Init calls a channel simulator can make with arguments or parameters a
// model cannot work with. Each must fail cleanly: 0, a message, no instance, the impulse matrix
// as it was, also when the host passes no message address. Shared by the end-to-end tests and
// zorbik_contract, which runs them against a built model on any platform.
#pragma once

#include <string>
#include <vector>

#include "amihost.h"
#include "channel.h"

namespace amihost {

struct BadInput {
    std::string name;
    long rows;            // row_size passed with the demo impulse column
    double dt, bit_time;  // sample_interval and bit_time
    std::string params;
    bool handle = true;   // an AMI_memory_handle is passed
    bool impulse = true;  // an impulse matrix is passed (else NULL)
    long length = 64;     // samples of the demo impulse column
};

// The bad calls of a receiver ("rx") or a transmitter ("tx") on the demo link; none for another
// kind.
std::vector<BadInput> bad_inputs(const std::string &kind, const Link &link);

// Makes the call of `c` on the model. Returns "" when it fails cleanly, else what went wrong.
// The message the model left, when it left one, goes to *msg.
std::string check_bad_input(const Model &model, const BadInput &c, const Link &link,
                            std::string *msg = nullptr);

// AMI_GetWave and AMI_Close without an instance or without a wave: GetWave fails (a wave of no
// samples succeeds), leaves the wave as it was, and Close accepts NULL. "" or what went wrong.
std::string check_calls_without_instance(const Model &model);

} // namespace amihost
