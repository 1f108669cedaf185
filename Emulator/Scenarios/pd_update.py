"""Type-C PD controller updates and recovery."""

from Emulator.Machine import update_images as images

DESCRIPTION = ("PD update: one onboard PD controller at 1.2; the update manager hands a signed image of "
               "new=(major, minor) (default 1.3: an update; 1.1: a downgrade). recovery=True leaves the "
               "controller without a running image and puts CCG5.bin into the update package; "
               "flash_fails=True makes every flash fail.")

PD_GUID = "D4A8C1E2-5B6F-4A70-8C9D-1E2F3A4B5C6D"
CURRENT = (1, 2, 0, 0)


def pd_image(pem, major, minor, third=0) -> bytes:
    return images.wrap(pem, PD_GUID, images.pd_payload(major, minor, third), (major << 8) | minor)


def prepare(run, new=(1, 3), recovery=False, flash_fails=False):
    pem, _ = images.update_keys(run)
    run.model_state(pd=[{"guid": PD_GUID, "name": "Onboard PD Controller", "version": CURRENT,
                         "image_state": 0 if recovery else 2, "fault_flash": 9 if flash_fails else 0}])
    if recovery:
        images.package_file(run, "CCG5.bin", pd_image(pem, *CURRENT[:2]))
    else:
        images.hand_over(run, 0, pd_image(pem, *new))
