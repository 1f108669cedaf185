"""The cover-removal policy after the cover was opened."""

DESCRIPTION = ("Cover removal: the sensor has latched a removal under the policy 'Notify user'; the notice "
               "comes late in POST. policy=2 asks for administrator credentials, flags sets the stored "
               "flag byte, removed=False closes the cover.")


def prepare(run, policy=1, flags=0, removed=True):
    # Sensor state, lock state, policy, lock, power off, TPM clear, flags, reserved, count, time.
    record = bytes([1, 0, policy, 0, 0, 0, flags, 0]) + bytes(8)
    run.fw_cfg("opt/zr/cover/removed", "1" if removed else "0")
    run.fw_cfg("opt/zr/cover/record", record.hex())
