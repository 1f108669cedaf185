# ZrPkg's commands; README.md explains them. Every target sets the machine
# up on first use (Scripts/setup.sh) and is quick when nothing changed.
# ZR_BUILD picks the build directory (default Build/), ZR_JOBS the build jobs.

SHELL := /bin/bash
ZR_BUILD ?= $(CURDIR)/Build
export ZR_BUILD
# Debian's interpreter, which has the test packages that setup installs.
PYTHON := $(firstword $(wildcard /usr/bin/python3) python3)
export PYTHON
SCENARIO ?=
# Scenario parameters or device-model knobs: SET="language=de-DE pch=h".
SET ?=
ONLY ?=
export ONLY

.PHONY: help setup firmware run scenarios test fuzz bench images images-check tidy format format-check

help:
	@echo "make run [SCENARIO=name] [SET=\"key=value ...\"]"
	@echo "                           build the firmware and boot it in QEMU (window or this terminal)"
	@echo "make scenarios             list the prepared machines for 'make run'"
	@echo "make test [ONLY=pattern]   host tests, then board tests; ONLY narrows both"
	@echo "make fuzz                  run every fuzz target briefly (FUZZ_SECONDS, FUZZ_SEED)"
	@echo "make bench                 time the recovery copy against its floor (BENCH_RUNS)"
	@echo "make images                build the deliverables into \$$ZR_BUILD/Images/ and check them"
	@echo "make images-check          two clean builds of the deliverables, compared byte for byte"
	@echo "make tidy                  clang-tidy's bugprone and analyzer checks on the product"
	@echo "make format                format our C++ with clang-format 14"
	@echo "make format-check          check the formatting without changing files"

setup:
	@Scripts/setup.sh

firmware: setup
	@Scripts/build-board.sh

run:
	@$(PYTHON) Scripts/run-board.py --check --scenario "$(SCENARIO)" $(foreach s,$(SET),--set '$(s)')
	@Scripts/setup.sh $(if $(DISPLAY)$(WAYLAND_DISPLAY),--gui)
	@Scripts/build-board.sh
	@$(PYTHON) Scripts/run-board.py --scenario "$(SCENARIO)" $(foreach s,$(SET),--set '$(s)')

scenarios:
	@$(PYTHON) Scripts/run-board.py --list

test: setup
	@Scripts/run-tests.sh

fuzz: setup
	@bash Tests/Fuzz/run.sh

bench: firmware
	@$(PYTHON) Scripts/bench.py

images: setup
	@Scripts/build-images.sh

images-check: setup
	@Scripts/check-images.sh

tidy: setup
	@Scripts/tidy.sh

format: setup
	@Scripts/format-check.sh --fix

format-check: setup
	@Scripts/format-check.sh
