#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: parameters
short_description: Check turnstile controllers against the approved parameters, or apply them
version_added: 1.0.0
description:
  - Checks the operating parameters of every turnstile of a site (or of a list of ports) against a template,
    the approved parameter set, or writes to each turnstile exactly the rows that differ, verifies them by
    reading them back and saves them to the controller's EEPROM.
  - Runs on the site's PC, which reaches the turnstiles on its serial lines or through serial device servers,
    and calls C(morvalin-cli) there.
  - With I(site), one C(morvalin-cli --site FILE) run serves every turnstile at once, C(check) for
    I(state=checked), C(apply --dry-run) in check mode, C(apply [--save]) otherwise. A turnstile whose read
    failed is never written, and one that already matches is not written at all.
  - With I(port), C(morvalin-cli) has no check or apply, so the module runs C(verify TEMPLATE) on every port
    and then, where rows differ, C(write --verify [--save] NN=VALUE...) with exactly those rows; ports that need
    the same rows share one run. C(--save) sends "M" only to a port whose every written row read back as written.
  - A turnstile that does not answer, or whose port fails, fails the task for this host after every other
    turnstile was done; the message names each failing turnstile and why.
author:
  - Morvalin team (@morvalin-team)
extends_documentation_fragment:
  - morvalin.turnstile.turnstiles
options:
  state:
    description:
      - C(checked) reads every turnstile and reports how it differs from its template; nothing is written and
        the task never reports a change. Differing rows do not fail the task; see the returned C(summary) and C(turnstiles).
      - C(applied) writes to each turnstile the rows that differ, verifies them and (with I(save_eeprom)) saves
        them. In check mode it reads only and reports C(changed) when something would be written.
      - The default is C(checked), because writing to the controllers of a site is asked for by name.
    type: str
    choices: [checked, applied]
    default: checked
  save_eeprom:
    description:
      - With I(state=applied), send "M" (RAM to EEPROM) to each turnstile that was written and whose every row
        verified, so that the values survive a power cut. Never sent to a turnstile that needed no write.
      - When not given, C(true).
    type: bool
  force:
    description:
      - With I(state=applied), also write template values that lie outside their rows' ranges. Without it a
        template holding such a value fails the task before anything is written, naming the file and the rows
        (the template may be old, of another controller model or edited by hand).
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Reads every turnstile (C(apply --dry-run) or C(verify)) and writes nothing.
  diff_mode:
    support: full
    description: Each differing turnstile's differing rows, now (before) and in the template (after).
seealso:
  - module: morvalin.turnstile.parameters_info
'''

EXAMPLES = r'''
- name: Roll the approved set out to every turnstile of the site and save it
  morvalin.turnstile.parameters:
    site: /srv/morvalin/stadium-north.mvsite
    state: applied

- name: Only the two exit lanes, against a new template, without saving to EEPROM
  morvalin.turnstile.parameters:
    site: /srv/morvalin/stadium-north.mvsite
    only: ["Lane 2 exit", "Lane 4 exit"]
    template: /srv/morvalin/north-standard-2027.mvp
    state: applied
    save_eeprom: false

- name: Which turnstiles have drifted (never a change, never written)
  morvalin.turnstile.parameters:
    site: /srv/morvalin/stadium-north.mvsite
    state: checked
  register: drift

- name: One controller on a USB adapter, with its gate rows
  morvalin.turnstile.parameters:
    port: /dev/ttyUSB0
    baud: 19200
    gate: true
    template: /srv/morvalin/gate-standard.mvp
    state: applied
'''

RETURN = r'''
turnstiles:
  description: One entry per turnstile that ran, in the site file's order (or the ports' order).
  returned: always
  type: list
  elements: dict
  contains:
    name:
      description: The turnstile's name in the site file; with I(port), the port.
      type: str
      sample: Lane 2 exit
    port:
      description: The port as the site file or I(port) gives it.
      type: str
      sample: COM3
    device:
      description: Where the port leads (a device path or a network address), or null when it leads nowhere.
      type: str
      sample: /dev/ttyUSB1
    ok:
      description: Whether C(morvalin-cli) reported this turnstile done without any difference or fault.
      type: bool
    error:
      description: C(morvalin-cli)'s message for this turnstile, when it gave one.
      type: str
    values:
      description: The rows as read (or written), by two-digit row number.
      type: dict
      sample: {"00": 116, "04": 12}
    differences:
      description: The rows that differed from the template before anything was written.
      type: list
      elements: dict
      sample: [{"row": 4, "index": 4, "value": 12, "template": 10}]
    written:
      description: The rows written to this turnstile, in order.
      type: list
      elements: int
      sample: [4]
    verified:
      description: Whether the rows written read back as written; null when nothing was written.
      type: bool
    saved:
      description: Whether "M" (RAM to EEPROM) was sent to this turnstile.
      type: bool
    failed:
      description: Whether this turnstile failed.
      type: bool
    failure:
      description: Why it failed, or null.
      type: str
      sample: Нет ответа от турникета!
failed_turnstiles:
  description: The names of the turnstiles that failed.
  returned: always
  type: list
  elements: str
  sample: ["Lane 7 entry"]
summary:
  description: How many turnstiles ran, matched, differed, were written, saved, failed.
  returned: always
  type: dict
  sample: {"total": 8, "matching": 6, "differing": 2, "written": 2, "saved": 2, "failed": 0}
cmd:
  description: Every C(morvalin-cli) argument vector the module ran, in order.
  returned: always
  type: list
  elements: list
  sample: [["/usr/bin/morvalin-cli", "--json", "--site", "/srv/morvalin/stadium-north.mvsite", "apply", "--save"]]
cli_rc:
  description:
    - The worst exit status of those runs (0 done, 1 no answer, 2 usage, 3 port, 4 differences).
    - Not called C(rc), since Ansible takes a result with a non-zero C(rc) for a failed task.
  returned: always
  type: int
  sample: 0
stderr:
  description: What C(morvalin-cli) wrote to standard error (its human text, for people only).
  returned: always
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.morvalin.turnstile.plugins.module_utils.morvalin_run import (
    COMMON_ARGUMENT_SPEC,
    COMMON_MODULE_KWARGS,
    run_parameters,
)


def main():
    argument_spec = dict(COMMON_ARGUMENT_SPEC)
    argument_spec.update(
        state=dict(type='str', choices=['checked', 'applied'], default='checked'),
        save_eeprom=dict(type='bool'),
        force=dict(type='bool', default=False),
    )
    module = AnsibleModule(argument_spec=argument_spec, **COMMON_MODULE_KWARGS)
    run_parameters(module)


if __name__ == '__main__':
    main()
