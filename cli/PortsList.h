#pragma once

// "ports": every COMn link of the user and where it leads (with the state of the
// device, as the line settings dialog shows it), then the serial devices of this
// machine, found in sysfs without opening any. Returns the exit status.
int ListPorts(bool json);
