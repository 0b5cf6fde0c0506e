/*
 * Builds lists of AMI_Init calls that a receiver or transmitter model has to refuse, and checks
 * how a loaded model refuses them. bad_inputs picks the list by kind; check_bad_input then runs
 * one case through call twice, with and without a message address, and gathers every deviation
 * into one text, empty when the model behaved. A separate check covers AMI_GetWave and AMI_Close
 * with a null instance. Each run works on a fresh impulse column and parameter string, so no case
 * sees the leftovers of another.
 */
#include "badinput.h"

#include <cmath>

namespace amihost {

namespace {

// Transmitter parameters: given taps with something added to the root.
std::string tx_with(const char *extra)
{
    // The addition has to bring its own parentheses: "(rc nan)" gives "(tx (t0 -0.2) (t1 0.6) (t2
    // -0.2) (rc nan))", and an empty one leaves just the three taps.
    return std::string("(tx (t0 -0.2) (t1 0.6) (t2 -0.2) ") + extra + ")";
}

// The calls with a row_size, sample_interval or bit_time no model can work with; otherwise `rows`
// rows and the given parameters.
std::vector<BadInput> argument_inputs(long rows, double dt, double bt, const std::string &params)
{
    // Each row spoils one argument and keeps the others usable, so a model that accepts it points
    // at the one check that is absent.
    return {
        {"row_size 0", 0, dt, bt, params},
        {"row_size negative", -5, dt, bt, params},
        {"sample_interval 0", rows, 0.0, bt, params},
        {"sample_interval negative", rows, -dt, bt, params},
        {"sample_interval NaN", rows, NAN, bt, params},
        {"bit_time 0", rows, dt, 0.0, params},
    };
}

std::vector<BadInput> receiver_inputs(double dt, double bt)
{
    std::vector<BadInput> cases = argument_inputs(64, dt, bt, "(rx)");
    // After the parameter text come two flags, whether a handle address is passed and whether an
    // impulse matrix is. Some numbers sit just past a limit: with w = 2*pi*f, an fmax of 3e153
    // gives w of about 1.9e154, whose square of about 3.6e308 exceeds the largest double, near
    // 1.8e308, although w itself is finite.
    cases.insert(cases.end(), {
        {"no impulse matrix", 64, dt, bt, "(rx)", true, false},
        {"alf negative", 64, dt, bt, "(rx (alf -1))"},
        {"alf NaN", 64, dt, bt, "(rx (alf nan))"},
        {"n huge", 64, dt, bt, "(rx (n 1T))"},
        {"n one above its bound", 64, dt, bt, "(rx (n 524289))"},
        {"n NaN", 64, dt, bt, "(rx (n nan))"},
        {"fmax infinite", 64, dt, bt, "(rx (fmax inf))"},
        // Finite values whose arithmetic overflows: the equalizer or the output would not be finite.
        {"fmax overflowing |w|^2", 64, dt, bt, "(ZORBIK_Rx (fmax 3e153))"},
        {"f0 overflowing w", 64, dt, bt, "(ZORBIK_Rx (f0 1e308))"},
        {"sample_interval of 1e-300", 64, 1e-300, bt, "(ZORBIK_Rx)"},
        {"gain overflowing the output", 64, dt, bt, "(ZORBIK_Rx (gain 1e305))"},
        // A given string that is not a parameter tree is not taken for the defaults.
        {"no outer parentheses", 64, dt, bt, "ZORBIK_Rx (alf 6) (usegetwave 1)"},
        {"closing parenthesis first", 64, dt, bt, ")(ZORBIK_Rx (alf 6))"},
        {"groups without a name", 64, dt, bt, "(((("},
        {"empty group", 64, dt, bt, "()"},
        {"comment only", 64, dt, bt, "; (rx (usegetwave 1))"},
        {"bytes", 64, dt, bt, "\xff\xfe"},
        {"usegetwave without a handle", 64, dt, bt, "(rx (usegetwave 1))", false},
        {"unwritable impout", 64, dt, bt, "(rx (impout /nonexistent/dir/x.txt))"},
        {"unwritable magphout", 64, dt, bt, "(rx (magphout /nonexistent/m.txt))"},
    });
    return cases;
}

std::vector<BadInput> transmitter_inputs(double dt, double bt)
{
    std::vector<BadInput> cases = argument_inputs(256, dt, bt, tx_with(""));
    // bit_time is judged against sample_interval: 0.5 * dt leaves half a sample per bit, while 1.0
    // over 1e-15 asks for 1e15 samples. A tap of 1e-320 is subnormal, so its reciprocal overflows
    // to infinity.
    cases.insert(cases.end(), {
        {"bit_time below sample_interval", 256, dt, 0.5 * dt, tx_with("")},
        {"bit_time of too many samples", 256, 1e-15, 1.0, tx_with("")},
        {"no impulse matrix", 256, dt, bt, tx_with(""), true, false},
        {"unreadable parameters", 256, dt, bt, "tx (t0 1)"},
        {"unreadable parameters 2", 256, dt, bt, ")(tx (t0 1))"},
        {"t0 NaN", 256, dt, bt, "(tx (t0 nan) (t1 0.6))"},
        {"t1 infinite", 256, dt, bt, "(tx (t0 0.1) (t1 inf))"},
        {"offsetf NaN", 256, dt, bt, tx_with("(offsetf nan)")},
        {"center_wt NaN", 256, dt, bt, tx_with("(center_wt nan)")},
        {"scalef infinite", 256, dt, bt, tx_with("(scalef inf)")},
        {"scalef overflowing the column", 256, dt, bt, tx_with("(scalef 1e308)")},
        {"rc NaN", 256, dt, bt, tx_with("(rc nan)")},
        {"rc huge", 256, dt, bt, tx_with("(rc 1) (UseGetWave 1)")},
        {"max_boost NaN", 256, dt, bt, tx_with("(max_boost nan) (UseGetWave 1)")},
        {"boost_states huge", 256, dt, bt,
         tx_with("(max_boost 0.1) (boost_states 1e12) (UseGetWave 1)")},
        {"boost_states NaN", 256, dt, bt, tx_with("(boost_states nan)")},
        {"min_conseq_states infinite", 256, dt, bt, tx_with("(min_conseq_states -inf)")},
        {"refine_coeff exponent NaN", 256, dt, bt, tx_with("(refine_coeff 1 nan)")},
        {"pre huge", 256, dt, bt, "(tx (pre 99999999999))"},
        {"ndfe huge", 256, dt, bt, "(tx (ndfe 2000000000))"},
        {"offsetf huge", 256, dt, bt, "(tx (offsetf 1e300))"},
        {"min_conseq_states huge", 256, dt, bt, tx_with("(min_conseq_states 1e300)")},
        {"taps too small to normalise", 256, dt, bt, "(tx (t0 1e-320))"},
        {"taps too small to normalise, time-domain", 256, dt, bt,
         "(tx (t0 1e-320) (UseGetWave 1))"},
        {"UseGetWave without a handle", 256, dt, bt, tx_with("(UseGetWave 1)"), false},
        {"unwritable qcoeffout", 256, dt, bt, tx_with("(qcoeffout /nonexistent/dir/q.txt)")},
        {"unwritable pulseout", 256, dt, bt, tx_with("(pulseout /nonexistent/dir/p.txt)")},
        {"unwritable pulsein", 256, dt, bt, tx_with("(pulsein /nonexistent/dir/p.txt)")},
    });
    // Tap designs need a few unit intervals of response.
    for (BadInput &c : cases)
        c.length = 256;
    return cases;
}

struct Call {
    long rc = -1;
    bool unchanged = false; // the impulse matrix as it was
    void *memory = nullptr;
    bool msg_set = false;
    std::string msg;
};

Call call(const Model &model, const BadInput &c, const Link &link, bool with_msg)
{
    // The model is told c.rows but gets a buffer of c.length samples, so a positive row count must
    // not exceed the length. This copy stays untouched for the comparison after the call.
    const std::vector<double> in = lossy_channel(link, c.length);
    std::vector<double> impulse = in;
    std::string params = c.params;
    char *msg = nullptr;
    char *params_out = nullptr;
    Call r;
    // With no handle address passed, r.memory stays null, so such a case can't report a left
    // instance.
    r.rc = model.init(c.impulse ? impulse.data() : nullptr, c.rows, 0, c.dt, c.bit_time,
                      params.data(), &params_out, c.handle ? &r.memory : nullptr,
                      with_msg ? &msg : nullptr);
    // Exact comparison, so even a rounding-sized change counts. Without an impulse matrix the
    // vector was never handed over and compares equal.
    r.unchanged = impulse == in;
    // Recorded before take_message, which frees the text and returns an empty string both for a
    // null pointer and for an empty message.
    r.msg_set = msg != nullptr;
    r.msg = take_message(msg);
    return r;
}

} // namespace

std::vector<BadInput> bad_inputs(const std::string &kind, const Link &link)
{
    const double dt = link.sample_interval();
    if (kind == "rx")
        return receiver_inputs(dt, link.bit_time);
    if (kind == "tx")
        return transmitter_inputs(dt, link.bit_time);
    // An unknown kind yields no cases, so a caller that only loops over the result would check
    // nothing.
    return {};
}

std::string check_bad_input(const Model &model, const BadInput &c, const Link &link,
                            std::string *msg)
{
    std::string wrong;
    // The second pass hands over a null message address: the model must still refuse, without
    // writing through it.
    for (bool with_msg : {true, false}) {
        Call r = call(model, c, link, with_msg);
        const std::string how = with_msg ? "" : " without a message address";
        // AMI_Init reports failure as 0, so any other value here means the bad input was accepted.
        if (r.rc != 0)
            wrong += "returned " + std::to_string(r.rc) + how + "; ";
        if (r.memory) {
            wrong += "left an instance" + how + "; ";
            // Closed even though its existence is already an error, so that the instance isn't
            // leaked into later cases.
            model.close(r.memory);
        }
        if (!r.unchanged)
            wrong += "changed the impulse matrix" + how + "; ";
        if (with_msg && !r.msg_set)
            wrong += "left no message; ";
        // Only the first pass can supply a text; the second would overwrite it with an empty one.
        if (with_msg && msg)
            *msg = r.msg;
    }
    return wrong;
}

std::string check_calls_without_instance(const Model &model)
{
    std::string wrong;
    // AMI_GetWave is optional, so its absence is no error; the AMI_Close check below is then
    // skipped too.
    if (!model.getwave)
        return wrong;
    std::vector<double> w(16, 1.0);
    // The clock and parameter addresses are null as well, so the model has to refuse before
    // touching any of them. The wave of ones shows afterwards whether it wrote to the samples.
    if (model.getwave(w.data(), 16, nullptr, nullptr, nullptr) != 0)
        wrong += "GetWave without an instance did not fail; ";
    if (w != std::vector<double>(16, 1.0))
        wrong += "GetWave without an instance changed the wave; ";
    // Closing nothing counts as success, which is 1 here, so a host may close unconditionally
    // after a failed AMI_Init.
    if (model.close(nullptr) != 1)
        wrong += "Close of NULL did not return 1; ";
    return wrong;
}

} // namespace amihost
