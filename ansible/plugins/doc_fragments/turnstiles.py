# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    """The options that say which turnstiles a module reaches, and how."""

    DOCUMENTATION = r'''
options:
  site:
    description:
      - A site file (C(.mvsite)) on the managed host that names every turnstile of the site and its port.
      - A relative path is taken from the working directory of the module on the managed host; give an absolute one.
      - Mutually exclusive with I(port), I(baud) and I(gate), since the site file says them.
    type: path
  port:
    description:
      - Ports to reach instead of a site, as C(morvalin-cli --port) takes them
        (C(COM1), an absolute device path, C(tcp://host:port), C(rfc2217://host:port)).
      - Each port is one turnstile, named after its port.
    type: list
    elements: str
  baud:
    description:
      - Line rate for I(port) instead of the one the window stored on the managed host (C(morvalin-cli) defaults to 9600).
    type: int
  gate:
    description:
      - With I(port), include the gate rows 16-18 (controller indices 18-20). Default C(false).
    type: bool
  only:
    description:
      - With I(site), run only on the turnstiles of these exact names; the others' ports are not opened.
      - An unknown name fails the task before anything is sent, listing the known names.
    type: list
    elements: str
  template:
    description:
      - A parameter set file (C(.mvp)) on the managed host that every turnstile is compared with,
        instead of the site's template and the turnstiles' own.
      - Must be an absolute path.
      - With I(site), the module gives C(morvalin-cli) a private copy of the site file with this template in it,
        so messages about the site name that copy.
    type: path
  template_content:
    description:
      - The text of a parameter set file to use as I(template), for instance C(lookup('file', 'standard-2027.mvp'))
        from the office. The module keeps it in its own temporary folder on the managed host, removed after the
        run, so that a dry run of a new set writes nothing on the site PC.
      - Mutually exclusive with I(template).
    type: str
  cli_path:
    description:
      - The C(morvalin-cli) program on the managed host; a bare name is looked up in C(PATH).
    type: str
    default: morvalin-cli
  timeout:
    description:
      - Seconds one run of C(morvalin-cli) may take; a run over it is stopped and fails the task, naming it.
      - When not given, 60 s and 2 s more per turnstile of the run (per port with I(port)). A site's lines are
        worked on at once, so the bound is the slowest line's read, write, read-back and save, with room for
        lines that share a device server.
      - Whatever it is given, a run's standard output is read up to 1 MiB and 64 KiB per turnstile, far beyond
        what one gives; more stops the run and fails the task.
    type: int
requirements:
  - C(morvalin-cli) on the managed host (Debian package C(morvalin)).
notes:
  - The module runs C(morvalin-cli --json) on the managed host and reads only its JSON documents and exit status.
  - C(morvalin-cli) finds C(COMn) through the links in C($XDG_CONFIG_HOME/morvalin/ports/) of the user the module runs as;
    set C(environment) on the task or play when that is not the default.
'''
