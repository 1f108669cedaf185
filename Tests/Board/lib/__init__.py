"""The board test rig: a booted board under test and what reads its screen."""
