"""Opening, closing, settings and readings, and every error path raising
its exception with nothing left open."""

import pytest

import ostrel
from conftest import is_live


def test_open_close_and_double_close():
    vna = ostrel.Instrument()
    assert not vna.is_open
    vna.open()
    handle = vna.handle
    assert is_live(handle)
    vna.close()
    vna.close()
    assert not vna.is_open and not is_live(handle)
    with pytest.raises(ostrel.BadHandleError, match="closed"):
        vna.reset()

    with ostrel.Instrument() as vna:
        handle = vna.handle
        vna.close()  # closing inside the block leaves nothing for the exit to do
    assert not is_live(handle)


def test_settings_and_a_reading(simulator):
    simulator(NOISE=0)
    with ostrel.Instrument() as vna:
        vna.reset()
        vna.set_speed(4)
        vna.set_attenuation(2)
        assert vna.set_frequency(10e6) == 9_999_999  # the tuning-word grid lies below
        reading = vna.read()
    assert reading.frequency_hz == 9_999_999
    # -1 dB of the filter and 20 dB of the attenuator, at -20 mV per dB; the
    # band-pass's centre has no phase shift.
    assert reading.magnitude.microvolts == pytest.approx(420_000, abs=2)
    assert reading.magnitude.range == 0 and reading.phase.range == 0
    assert reading.phase.microvolts == pytest.approx(0, abs=2)
    assert reading.magnitude.counts == ostrel.lowlevel.OstrelADCResultToCounts(
        reading.magnitude.word, 0, None)


@pytest.mark.parametrize("settings, action, error, call", [
    ({"CONNECTED": 0}, None, ostrel.NotOpenedError, "OstrelOpen"),
    ({"FAIL_WRITE_AT": 1}, lambda v: v.reset(), ostrel.DeviceError, "OstrelResetDDS"),
    ({"FAIL_READ_AT": 2}, lambda v: v.reset(), ostrel.DeviceError, "OstrelResetDDS"),
    ({"FAIL_WRITE_AT": 1}, lambda v: v.set_frequency(1e6), ostrel.DeviceError, "OstrelSetDDS"),
    ({"FAIL_WRITE_AT": 1}, lambda v: v.set_attenuation(1), ostrel.DeviceError, "OstrelSetAtten"),
    ({"FAIL_WRITE_AT": 2}, lambda v: (v.set_frequency(1e6), v.read()),
     ostrel.DeviceError, "OstrelStartADC"),
    ({"DROP_REPLY_AT": 1}, lambda v: (v.set_frequency(1e6), v.read(timeout_ms=1)),
     ostrel.DeviceError, "OstrelGetADCResult"),
    ({}, lambda v: v.set_speed(4, selector=5), ostrel.BadSelectorError, "OstrelSetADCSpeed"),
])
def test_errors_raise_their_exception_and_close(simulator, settings, action, error, call):
    simulator(**settings)
    handles = []
    with pytest.raises(error) as raised:
        with ostrel.Instrument() as vna:
            handles.append(vna.handle)
            action(vna)
    assert raised.value.call == call
    assert type(raised.value) is error
    assert raised.value.name == ostrel.Result(raised.value.code).name
    assert not any(is_live(handle) for handle in handles)


@pytest.mark.parametrize("action", [
    lambda v: v.set_attenuation(8),
    lambda v: v.set_speed(-1),
    lambda v: v.set_frequency(5e9),
    lambda v: v.read_words(averages=0),
    lambda v: v.read(timeout_ms=-1),
])
def test_bad_arguments_are_refused_before_the_library(action):
    with ostrel.Instrument() as vna:
        with pytest.raises(ValueError):
            action(vna)
        vna.reset()  # still usable


def test_a_thousand_opens_with_injected_failures_leave_nothing_open(simulator):
    # Every write fails with probability 0.2, with another seed each time:
    # some instruments fail at the reset, some at a later call, some not.
    simulator(FAIL_WRITE_PROB=0.2)
    handles, failures = [], 0
    for seed in range(1000):
        simulator(SEED=seed + 1)
        try:
            with ostrel.Instrument() as vna:
                handles.append(vna.handle)
                vna.reset()
                vna.set_attenuation(1)
                vna.set_frequency(1e6 + seed)
        except ostrel.DeviceError:
            failures += 1
    assert 100 < failures < 1000
    assert not any(is_live(handle) for handle in handles)
