# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team
"""The runs the modules make: options, morvalin-cli invocations, results.

A site is one invocation of `--site FILE check` or `apply`, with every
turnstile at once. A port list has no check or apply in morvalin-cli, so it
is `verify TEMPLATE` first and then, where rows differ, `write --verify
[--save] NN=VALUE...` with exactly those rows.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

from ansible_collections.morvalin.turnstile.plugins.module_utils.morvalin_cli import (
    CliOutputError,
    CliRunError,
    EXIT_CONTROLLER,
    EXIT_DIFFERS,
    EXIT_DONE,
    EXIT_PORT,
    EXIT_USAGE,
    assignments,
    check_applied,
    check_coverage,
    classify,
    default_timeout,
    diff_of,
    failure_message,
    output_limit,
    parse_documents,
    parse_listing,
    port_argv,
    read_site_text,
    run_bounded,
    site_argv,
    site_with_template,
    status_meaning,
    write_private_file,
)

# The options both modules take; `parameters` adds state and save_eeprom.
COMMON_ARGUMENT_SPEC = dict(
    site=dict(type='path'),
    port=dict(type='list', elements='str'),
    baud=dict(type='int'),
    gate=dict(type='bool'),
    only=dict(type='list', elements='str'),
    template=dict(type='path'),
    template_content=dict(type='str'),
    cli_path=dict(type='str', default='morvalin-cli'),
    timeout=dict(type='int'),
)

COMMON_MODULE_KWARGS = dict(
    mutually_exclusive=[('site', 'port'), ('site', 'baud'), ('site', 'gate'), ('port', 'only'),
                        ('template', 'template_content')],
    required_one_of=[('site', 'port')],
    supports_check_mode=True,
)


class Runner:
    """One module's calls of morvalin-cli, with what they were, for the result."""

    def __init__(self, module):
        self.module = module
        params = module.params
        cli = params['cli_path']
        # A bare name is looked up in PATH, as a shell would; a path is taken as given.
        self.cli = cli if os.sep in cli else module.get_bin_path(cli, required=True)
        self.commands = []
        self.rc = None
        self.stderr = []
        self.site = None
        self.template = None
        if params.get('template'):
            self.template = params['template']
            if not os.path.isabs(self.template):
                self.fail('template must be an absolute path on the managed host: {0}'.format(self.template))
        if params.get('template_content') is not None:
            # The set from the office, for a dry run that leaves nothing on the
            # site PC: a private file in the module's own temporary folder,
            # removed with it.
            self.template = write_private_file(module.tmpdir, 'template.mvp', params['template_content'])
        if params.get('site'):
            # Absolute, so that no path can be taken for an option.
            self.site = os.path.abspath(params['site'])
        self.ports = params.get('port') or []
        if params.get('port') is not None and not self.ports:
            self.fail('port needs at least one port name')
        self.only = params.get('only') or []
        self.timeout = params.get('timeout')
        if self.timeout is not None and self.timeout <= 0:
            self.fail('timeout must be a number of seconds above 0')
        # The turnstiles the run has, as the tool reads the site: asked of it,
        # never read here, so that both read one file the same way.
        self.listed = self._listing() if self.site else None
        self.expected = [t['name'] for t in self.listed] if self.site else list(self.ports)

    def fail(self, msg, **extra):
        extra.setdefault('cmd', self.commands)
        extra.setdefault('cli_rc', self.rc)
        extra.setdefault('stderr', '\n'.join(self.stderr))
        self.module.fail_json(msg=msg, **extra)

    def _bounds(self):
        count = len(self.expected) if getattr(self, 'expected', None) else max(1, len(self.ports))
        timeout = self.timeout if self.timeout is not None else default_timeout(count)
        return timeout, output_limit(count)

    def _call(self, argv, count=None):
        """Runs morvalin-cli once within the bounds; (rc, stdout, stderr)."""
        self.commands.append(argv)
        timeout, limit = self._bounds()
        try:
            rc, out, err = run_bounded(argv, timeout, limit)
        except (CliRunError, CliOutputError) as e:
            self.fail('morvalin-cli failed: {0}'.format(e))
        self.rc = rc if self.rc is None else max(self.rc, rc, key=_rank)
        if err:
            self.stderr.append(err.rstrip('\n'))
        return rc, out, err

    def _listing(self):
        rc, out, err = self._call(site_argv(self.cli, self.site, self.only, ['turnstiles']))
        if rc != EXIT_DONE:
            self.fail('morvalin-cli refused the site, nothing was sent: {0}'.format(err.strip() or status_meaning(rc)))
        try:
            listed = parse_listing(out)
        except CliOutputError as e:
            self.fail('morvalin-cli answered in a form this module does not know: {0}'.format(e), stdout=out)
        if not listed:
            self.fail('{0}: the site has no turnstiles'.format(self.site))
        return listed

    def site_file(self):
        """The site file the CLI reads: the site's own, or with the template put in."""
        if not self.template:
            return self.site
        try:
            text = read_site_text(self.site)
            changed = site_with_template(text, self.template)
        except (IOError, OSError, ValueError) as e:
            self.fail('{0}: {1}'.format(self.site, e))
        name = os.path.basename(self.site)
        return write_private_file(self.module.tmpdir, name, changed)

    def site_compares(self):
        """Whether every turnstile that runs has a template to be checked against."""
        return bool(self.template) or all(t['template'] for t in self.listed)

    def site_argv(self, site, command):
        return site_argv(self.cli, site, self.only, command)

    def port_argv(self, ports, command):
        params = self.module.params
        return port_argv(self.cli, ports, params.get('baud'), params.get('gate'), command)

    def run(self, argv, applying, expected=None):
        """Runs morvalin-cli once; its turnstiles, classified, one for each expected
        turnstile (or port) and no other."""
        rc, out, err = self._call(argv)
        if rc == EXIT_USAGE:
            self.fail('morvalin-cli refused the request, nothing was sent: {0}'.format(err.strip() or status_meaning(rc)))
        if rc not in (0, 1, 3, 4):
            self.fail('morvalin-cli failed ({0}): {1}'.format(status_meaning(rc), err.strip()))
        try:
            documents, stray = parse_documents(out)
            turnstiles = classify(documents, rc, applying)
            check_coverage(turnstiles, self.expected if expected is None else expected, by_port=not self.site)
        except CliOutputError as e:
            self.fail('morvalin-cli answered in a form this module does not know: {0}'.format(e), stdout=out)
        for line in stray:
            self.module.warn('morvalin-cli printed a line that is no JSON document; ignored: {0}'.format(line[:200]))
        for t in turnstiles:
            if t.failure:
                # The tool's own words, in the language it speaks on the site PC;
                # the document's are always English.
                said = _told(err, t.label())
                if said:
                    t.failure = said
        if rc != EXIT_DONE and rc != EXIT_DIFFERS and not any(t.failure for t in turnstiles):
            # A status that says something failed, and no turnstile to blame.
            self.fail('morvalin-cli ended with status {0} ({1}) but no document says which turnstile failed: {2}'
                      .format(rc, status_meaning(rc), err.strip()))
        return turnstiles


def _told(err, label):
    """What the tool's standard error says of one turnstile ("Lane 7 (COM7): ...")."""
    prefix = label + ': '
    return '; '.join(line[len(prefix):] for line in err.split('\n') if line.startswith(prefix))


def _rank(rc):
    order = {EXIT_DONE: 0, EXIT_DIFFERS: 1, 1: 2, EXIT_PORT: 3, EXIT_USAGE: 4}
    return order.get(rc, 5)


def _summary(turnstiles):
    return {
        'total': len(turnstiles),
        'matching': sum(1 for t in turnstiles if not t.failure and not t.differences),
        'differing': sum(1 for t in turnstiles if not t.failure and t.differences),
        'written': sum(1 for t in turnstiles if t.written),
        'saved': sum(1 for t in turnstiles if t.saved),
        'failed': sum(1 for t in turnstiles if t.failure),
    }


def _port_write(runner, turnstiles, save, force):
    """Writes each port's differing rows; ports that need the same rows share a run."""
    groups = {}
    for t in turnstiles:
        if t.failure or not t.differences:
            continue
        groups.setdefault(tuple(assignments(t.differences)), []).append(t)
    for number, (rows, group) in enumerate(groups.items()):
        # Written from a file, the template's values are held to their rows' ranges by
        # morvalin-cli as any file's are (--force lets them through).
        text = 'MORVALIN-PARAMETERS 1\n' + ''.join(row + '\n' for row in rows)
        path = write_private_file(runner.module.tmpdir, 'rows-{0}.mvp'.format(number), text)
        try:
            command = (['write', '--verify'] + (['--save'] if save else []) + (['--force'] if force else [])
                       + [path])
            written = runner.run(runner.port_argv([t.port for t in group], command), applying=True,
                                 expected=[t.port for t in group])
        finally:
            os.unlink(path)
        by_port = dict((w.port, w) for w in written)
        for t in group:
            w = by_port.get(t.port)
            if w is None:
                t.failure = 'no document for this port from the write'
                continue
            # write lists the rows as far as it got, and "saved" once "M" went out.
            t.written = sorted(w.rows)
            t.verified = w.ok
            t.saved = bool(w.saved)
            if w.failure:
                t.failure = w.failure


def run_parameters(module):
    """The `parameters` module: check, or apply and save, every turnstile."""
    params = module.params
    runner = Runner(module)
    applied = params['state'] == 'applied'
    writing = applied and not module.check_mode
    save = params['save_eeprom'] if params['save_eeprom'] is not None else True
    force = params['force']

    if runner.site:
        if applied and module.check_mode:
            command = ['apply', '--dry-run']
        elif applied:
            command = ['apply'] + (['--save'] if save else []) + (['--force'] if force else [])
        else:
            command = ['check']
        turnstiles = runner.run(runner.site_argv(runner.site_file(), command), applying=writing)
    else:
        if not runner.template:
            runner.fail('with port, a template is needed: the parameter set the turnstiles must hold')
        turnstiles = runner.run(runner.port_argv(runner.ports, ['verify', runner.template]), applying=False)
        if writing:
            _port_write(runner, turnstiles, save, force)
    if writing:
        check_applied(turnstiles, save)

    if writing:
        changed = any(t.written for t in turnstiles)
    elif applied:
        changed = any(t.differences and not t.failure for t in turnstiles)  # what would be written
    else:
        changed = False
    result = dict(
        changed=changed,
        turnstiles=[t.as_dict() for t in turnstiles],
        failed_turnstiles=[t.name for t in turnstiles if t.failure],
        summary=_summary(turnstiles),
        cmd=runner.commands,
        cli_rc=runner.rc,
        stderr='\n'.join(runner.stderr),
    )
    if module._diff:
        result['diff'] = [diff_of(t) for t in turnstiles if t.differences and not t.failure]
    if any(t.failure for t in turnstiles):
        what = 'apply' if writing else 'check'
        module.fail_json(msg=failure_message(turnstiles, what), **result)
    module.exit_json(**result)


def run_info(module):
    """The `parameters_info` module: every turnstile's values and differences."""
    runner = Runner(module)
    if runner.site:
        compares = runner.site_compares()
        command = ['check'] if compares else ['read']
        turnstiles = runner.run(runner.site_argv(runner.site_file() if compares else runner.site, command),
                                applying=False)
    else:
        compares = bool(runner.template)
        command = ['verify', runner.template] if compares else ['read']
        turnstiles = runner.run(runner.port_argv(runner.ports, command), applying=False)
    reports = []
    for t in turnstiles:
        item = t.as_dict()
        for key in ('written', 'verified', 'saved', 'failure'):
            del item[key]
        item['link'] = _link(t)
        item['error'] = t.failure or t.error
        item['matches'] = (not t.differences) if compares and not t.failure else None
        reports.append(item)
    module.exit_json(
        changed=False,
        turnstiles=reports,
        compared=compares,
        summary=dict((k, v) for k, v in _summary(turnstiles).items() if k not in ('written', 'saved')),
        cmd=runner.commands,
        cli_rc=runner.rc,
        stderr='\n'.join(runner.stderr),
    )


def _link(t):
    """The link state in a few words: whether the turnstile was reached."""
    if not t.failure:
        return 'answered'
    if t.status == EXIT_PORT:
        return 'port not opened'
    if t.status == 1:
        return 'no answer'
    return 'failed'
