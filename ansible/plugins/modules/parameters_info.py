#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: parameters_info
short_description: Every turnstile's parameters, link state and differences from the template
version_added: 1.0.0
description:
  - Reads every turnstile of a site (or of a list of ports) and returns its values, its port and where that
    leads, whether it answered, and how it differs from its template, as data for C(register), C(assert) and
    report templates.
  - Runs on the site's PC and calls C(morvalin-cli) there. It only reads; it never changes a controller.
  - With I(site), it runs C(morvalin-cli --site FILE check) when every turnstile has a template (the site's,
    its own, or I(template)), else C(read). With I(port), C(verify TEMPLATE) when I(template) is given (only
    the template's rows are read), else C(read).
  - A turnstile that does not answer is data here, not a failure (see C(link) and C(error) in
    C(turnstiles)); the task fails only when C(morvalin-cli) cannot run or refuses the request.
author:
  - Morvalin team (@morvalin-team)
extends_documentation_fragment:
  - morvalin.turnstile.turnstiles
attributes:
  check_mode:
    support: full
    description: The module only reads, in check mode as otherwise.
  diff_mode:
    support: none
    description: Nothing changes, so there is nothing to show.
seealso:
  - module: morvalin.turnstile.parameters
'''

EXAMPLES = r'''
- name: Read every turnstile of the site
  morvalin.turnstile.parameters_info:
    site: /srv/morvalin/stadium-north.mvsite
  register: site

- name: Every turnstile answers and holds the approved set
  ansible.builtin.assert:
    that:
      - site.summary.failed == 0
      - site.summary.differing == 0
    fail_msg: >-
      {{ site.turnstiles | rejectattr('matches') | map(attribute='name') | join(', ') }}

- name: Two lanes only, against the new template
  morvalin.turnstile.parameters_info:
    site: /srv/morvalin/stadium-north.mvsite
    only: ["Lane 1 entry", "Lane 2 exit"]
    template: /srv/morvalin/north-standard-2027.mvp
  register: lanes
'''

RETURN = r'''
turnstiles:
  description: One entry per turnstile, in the site file's order (or the ports' order).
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
      sample: rfc2217://gate-2.site:4001
    device:
      description: Where the port leads (a device path or a network address), or null when it leads nowhere.
      type: str
    link:
      description: C(answered), C(no answer), C(port not opened) or C(failed) (a fault C(morvalin-cli) did not classify).
      type: str
      sample: answered
    ok:
      description: Whether C(morvalin-cli) reported this turnstile done without any difference or fault.
      type: bool
    error:
      description: Why the turnstile was not read, or C(morvalin-cli)'s message; null when there is none.
      type: str
    values:
      description: The rows as read, by two-digit row number.
      type: dict
      sample: {"00": 116, "01": 0, "04": 12}
    differences:
      description: The rows that differ from the template.
      type: list
      elements: dict
      sample: [{"row": 4, "index": 4, "value": 12, "template": 10}]
    matches:
      description: Whether it holds its template's values; null when not compared or not read.
      type: bool
    failed:
      description: Whether the turnstile could not be read.
      type: bool
compared:
  description: Whether the turnstiles were compared with a template.
  returned: always
  type: bool
summary:
  description: How many turnstiles were read, matched, differed and failed.
  returned: always
  type: dict
  sample: {"total": 8, "matching": 7, "differing": 1, "failed": 0}
cmd:
  description: The C(morvalin-cli) argument vector the module ran.
  returned: always
  type: list
  elements: list
cli_rc:
  description:
    - Its exit status (0 done, 1 no answer, 3 port, 4 differences).
    - Not called C(rc), since Ansible takes a result with a non-zero C(rc) for a failed task.
  returned: always
  type: int
stderr:
  description: What C(morvalin-cli) wrote to standard error (its human text, for people only).
  returned: always
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.morvalin.turnstile.plugins.module_utils.morvalin_run import (
    COMMON_ARGUMENT_SPEC,
    COMMON_MODULE_KWARGS,
    run_info,
)


def main():
    module = AnsibleModule(argument_spec=dict(COMMON_ARGUMENT_SPEC), **COMMON_MODULE_KWARGS)
    run_info(module)


if __name__ == '__main__':
    main()
