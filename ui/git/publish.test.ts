// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import PublishDialog from './PublishDialog.svelte';
import PullHint from './PullHint.svelte';
import StatusBar from '../editor/host/StatusBar.svelte';
import { PublishSession } from './publish.svelte';
import { automaticMessage, classifyUnavailable, pullHintText, type Change } from './publishTexts';
import { pullHintShown, remote } from './remote.svelte';
import { editorSlots } from '../editor/host/slots';

const change = (path: string, outside = false, extra: Partial<Change> = {}): Change => ({ path, status: 'modified', outside, ...extra });
const status = (changes: Change[], more: Record<string, unknown> = {}) => ({ branch: 'main', ahead: 0, behind: 0, changes, ...more });
const NONE = { kind: 'none', files: [], message: '', changed: [], log: '' };

let fake: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 2, 1, 12, 0));
  Object.assign(settings, defaultSettings());
  fake = installFakeBridge()
    .answer('git_conflicts', NONE)
    .answer('git_remote_status', { branch: 'main', upstream: 'origin/main', ahead: 0, behind: 0, fetched: true })
    .answer('read_file_bytes', []);
  app.contentRoot = '/site/src/content';
  app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
  app.tabs = [];
  app.notesIndex = [];
  remote.reset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('texts', () => {
  it.each([
    ["fatal: detected dubious ownership in repository at '/site'", 'unsafe'],
    ['To add an exception, call git config --global --add safe.directory /site', 'unsafe'],
    ['git status failed: fatal: not a git repository (or any parent)', 'not-repo'],
    ['failed to run git: No such file or directory (os error 2)', 'no-git'],
    ['git status failed: fatal: index file corrupt', 'other'],
  ])('classifies %j as %s', (error, kind) => expect(classifyUnavailable(error)).toBe(kind));

  it('proposes a message from the count, or from the template with five names at most', () => {
    expect(automaticMessage(1, '', [change('a.md')])).toBe('Update content: 1 file changed (2026-03-01)');
    const seven = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((n) => change(`src/content/${n}.md`));
    expect(automaticMessage(7, ' {{numFiles}} on {{date}}: {{files}} ', seven)).toBe('7 on 2026-03-01: a.md, b.md, c.md, d.md, e.md and 2 more');
  });

  it('names the upstream in the pull hint, or the remote', () => {
    expect(pullHintText(1, 'origin/main')).toBe('1 commit on origin/main to pull. Click to pull them.');
    expect(pullHintText(3, '')).toBe('3 commits on the remote to pull. Click to pull them.');
  });
});

describe('the publish session', () => {
  it('stops following the count once the message is edited', async () => {
    fake.answer('git_status', status([change('src/content/a.md'), change('astro.config.mjs', true)]));
    const s = new PublishSession('/site', '/site/src/content');
    await s.open(false);
    expect(s.message).toBe('Update content: 2 files changed (2026-03-01)');
    s.toggleOnlyContent();
    expect(s.message).toBe('Update content: 1 file changed (2026-03-01)');
    s.message = 'My words';
    s.toggleOnlyContent();
    expect(s.message).toBe('My words');
  });

  it('with only content on and every change outside, has nothing left, and offers Pull when behind', async () => {
    fake.answer('git_status', status([change('astro.config.mjs', true), change('.obsidian/app.json', true)], { behind: 2 }));
    fake.answer('git_remote_status', { branch: 'main', upstream: 'origin/main', ahead: 0, behind: 2, fetched: true });
    const s = new PublishSession('/site', '/site/src/content');
    const { container, getByText } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: false, close: () => {}, session: s });
    await s.open(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(container.querySelector('.wx-pub-outside p')?.textContent).toBe(
      "All 2 changes are outside the content folder or in Obsidian's settings, such as astro.config.mjs. That is site code or settings rather than writing, and publishing sends it live with your changes.",
    );
    await fireEvent.click(getByText('Leave them out'));
    expect(s.nothingLeft).toBe(true);
    expect(getByText('Nothing left to publish.')).toBeTruthy();
    const buttons = [...container.querySelectorAll('.wx-modal-buttons button')].map((b) => b.textContent);
    expect(buttons).toEqual(['Close', 'Pull 2 commits']);
  });

  it.each([
    [
      'a detached HEAD',
      { branch: '(detached)' },
      'This repository is not on a branch (a detached HEAD), so a commit would belong to no branch. Check out a branch in a terminal first, then publish.',
    ],
    ['a merge under way', { operation: 'a merge' }, 'Git is in the middle of a merge in this repository. Finish it or abort it in a terminal, then publish.'],
    [
      'a rebase under way, off a branch',
      { branch: '(detached)', operation: 'a rebase' },
      'Git is in the middle of a rebase in this repository. Finish it or abort it in a terminal, then publish.',
    ],
  ])('on %s says what to do and publishes nothing', async (_what, more, sentence) => {
    for (const ahead of [0, 1]) {
      cleanup();
      fake.answer('git_status', status(ahead === 0 ? [change('src/content/a.md')] : [], { ...more, ahead }));
      fake.answer('git_remote_status', { branch: 'main', upstream: 'origin/main', ahead, behind: 0, fetched: true });
      const s = new PublishSession('/site', '/site/src/content');
      const { container } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: false, close: () => {}, session: s });
      await s.open(false);
      await vi.advanceTimersByTimeAsync(0);
      expect(container.querySelector('.wx-pub-blocked')?.textContent).toBe(sentence);
      const button = [...container.querySelectorAll<HTMLButtonElement>('.wx-modal-buttons button')].find((b) => /^(Publish|Sync)$/.test(b.textContent ?? ''));
      expect(button?.disabled).toBe(true);
      await s.publish();
      expect(fake.callsOf('git_sync')).toEqual([]);
      expect(s.stage).toBe('ready');
    }
  });

  it('lists a submodule changed inside apart, counts it nowhere and sends it in no path list', async () => {
    const sub = change('src/theme', true, { insideSubmodule: true });
    fake.answer('git_status', status([change('src/content/a.md'), change('astro.config.mjs', true), sub]));
    fake.answer('git_sync', '');
    const s = new PublishSession('/site', '/site/src/content');
    const { container, getByText } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: false, close: () => {}, session: s });
    await s.open(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(container.querySelector('.wx-pub-summary span')?.textContent).toBe('2 changes ready to publish');
    expect(s.message).toBe('Update content: 2 files changed (2026-03-01)');
    expect(container.querySelector('.wx-pub-outside p')?.textContent).toContain('1 of these changes is outside the content folder');
    expect(container.querySelector('.wx-pub-submodule')?.textContent).toBe(
      'src/theme is a separate repository inside this site (a submodule), and files inside it changed. Those changes cannot be published from here: commit and push them in src/theme itself, then publish.',
    );
    await fireEvent.click(getByText('Leave them out'));
    await s.publish();
    expect(fake.callsOf('git_sync').map((c) => (c.args as { only: unknown }).only)).toEqual([['src/content/a.md']]);

    // Nothing but the submodule: nothing to publish, and the note says why.
    cleanup();
    fake.answer('git_status', status([sub]));
    const only = new PublishSession('/site', '/site/src/content');
    const view = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: false, close: () => {}, session: only });
    await only.open(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(only.canPublish).toBe(false);
    expect(view.getByText('Nothing left to publish.')).toBeTruthy();
    expect(view.container.querySelector('.wx-pub-submodule')).not.toBeNull();
  });

  it('sends a rename with its old path when leaving out', async () => {
    fake.answer('git_status', status([change('src/content/new.md', false, { status: 'renamed', origPath: 'src/content/old.md' }), change('package.json', true)]));
    fake.answer('git_sync', '[push] done\n');
    const s = new PublishSession('/site', '/site/src/content');
    await s.open(false);
    s.toggleOnlyContent();
    await s.publish();
    expect(fake.callsOf('git_sync')[0].args).toEqual({
      root: '/site',
      message: 'Update content: 1 file changed (2026-03-01)',
      only: ['src/content/new.md', 'src/content/old.md'],
    });
    expect(s.stage).toBe('success');
  });

  it('shows a publish stopped by changes on both sides with its shortened paragraph and Details', async () => {
    fake.answer('git_status', status([change('src/content/a.md')]));
    fake.fail(
      'git_sync',
      'Nothing was published: src/content/a.md changed both on this computer and on the remote. Pull, then Choose versions, to settle it.\n\n$ git pull --rebase\nCONFLICT (content)',
    );
    const s = new PublishSession('/site', '/site/src/content');
    const { container, getByText } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: false, close: () => {}, session: s });
    await s.open(false);
    await s.publish();
    await vi.advanceTimersByTimeAsync(0);
    expect(container.querySelector('.wx-pub-subtitle')?.textContent).toBe('Nothing was published');
    expect(container.querySelector('.wx-pub-message')?.textContent).toBe(
      'Nothing was published: src/content/a.md changed both on this computer and on the remote. Choose versions to settle it.',
    );
    await fireEvent.click(getByText('Details'));
    expect(container.querySelector('.wx-pub-pre')?.textContent).toBe('$ git pull --rebase\nCONFLICT (content)');
    expect([...container.querySelectorAll('.wx-modal-buttons button')].map((b) => b.textContent)).toEqual(['Close', 'Choose versions']);
  });

  it('a stuck pull needs attention, with neither Choose versions nor Retry', async () => {
    fake.answer('git_pull', { outcome: 'stuck', ok: false, message: 'Run git rebase --abort in a terminal.', files: [], pulled: 0, rebased: 0, carried: false, changed: [], branch: 'main', upstream: 'origin/main', log: '' });
    const s = new PublishSession('/site', '/site/src/content');
    const { container } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: true, close: () => {}, session: s });
    await s.open(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(container.querySelector('.wx-pub-subtitle')?.textContent).toBe('The pull needs attention');
    expect([...container.querySelectorAll('.wx-modal-buttons button')].map((b) => b.textContent)).toEqual(['Close', 'Back']);
  });

  it('names the notes a pull left with front matter that does not read, under its message', async () => {
    const pulled = { outcome: 'rebase', ok: true, message: 'Pulled 1 commit from origin/main.', files: [], pulled: 1, rebased: 1, carried: false, branch: 'main', upstream: 'origin/main', log: '' };
    fake.answer('git_status', status([], { ahead: 1 }));
    const s = new PublishSession('/site', '/site/src/content');
    const { container } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: false, close: () => {}, session: s });
    await s.open(false);
    const cases: [string[], string | null][] = [
      [['src/content/blog/post.md'], "After the pull, the front matter of src/content/blog/post.md does not read, so your site's build will fail. Fix it in source mode before you publish."],
      [['a.md', 'b.md', 'c.md'], "After the pull, the front matter of a.md, b.md and c.md does not read, so your site's build will fail. Fix it in source mode before you publish."],
      [[], null],
    ];
    for (const [unreadable, line] of cases) {
      fake.answer('git_pull', { ...pulled, changed: unreadable, ...(unreadable.length > 0 ? { unreadable } : {}) });
      await s.pull();
      await vi.advanceTimersByTimeAsync(0);
      expect(container.querySelector('.wx-pub-lead')?.textContent).toBe('Pulled 1 commit from origin/main.');
      expect(container.querySelector('.wx-pub-unreadable')?.textContent ?? null).toBe(line);
    }
    // A guided pull that had nothing to choose after all says it too.
    fake.answer('git_conflicts_start', { ...NONE, message: 'Pulled, and nothing needed choosing after all.', changed: ['a.md'], unreadable: ['a.md'] });
    await s.chooseVersions();
    await vi.advanceTimersByTimeAsync(0);
    expect(container.querySelector('.wx-pub-lead')?.textContent).toBe('Pulled, and nothing needed choosing after all.');
    expect(container.querySelector('.wx-pub-unreadable')?.textContent).toBe(
      "After the pull, the front matter of a.md does not read, so your site's build will fail. Fix it in source mode before you publish.",
    );
  });

  it('goes straight to the conflict editor when a pull waits, even in pull mode', async () => {
    fake.answer('git_conflicts', { ...NONE, kind: 'merge', files: [] });
    const s = new PublishSession('/site', '/site/src/content');
    const { container } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: true, close: () => {}, session: s });
    await s.open(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf('git_pull')).toEqual([]);
    expect(container.querySelector('.wx-cx-title')?.textContent).toBe('Choose which version to keep');
    const finish = [...container.querySelectorAll('button')].find((b) => b.textContent === 'Finish merge');
    expect(finish?.hasAttribute('disabled')).toBe(true);
  });

  it('ignores Escape and the backdrop while syncing', async () => {
    fake.answer('git_status', status([change('src/content/a.md')]));
    fake.hold('git_sync');
    const close = vi.fn();
    const s = new PublishSession('/site', '/site/src/content');
    const { container } = render(PublishDialog, { root: '/site', content: '/site/src/content', pullOnOpen: false, close, session: s });
    await s.open(false);
    void s.publish();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.stage).toBe('syncing');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await fireEvent.click(container.querySelector('.wx-modal-backdrop')!);
    expect(close).not.toHaveBeenCalled();
  });
});

describe('the pull hint', () => {
  // The status bar shows the hint through the editor's slot, handed in as the app does.
  editorSlots.pullHint = { view: PullHint, shown: pullHintShown };
  it('alone shows the status pill, and only while git is shown and the remote is ahead', async () => {
    app.status = '';
    app.active = null;
    const { container } = render(StatusBar);
    expect(container.querySelector('.status-pill')).toBeNull();
    remote.behind = 2;
    await vi.advanceTimersByTimeAsync(0);
    expect(container.querySelector('.status-pill .status-behind')?.getAttribute('aria-label')).toBe('2 commits on the remote to pull. Click to pull them.');
    settings.showGit = false;
    await vi.advanceTimersByTimeAsync(0);
    expect(container.querySelector('.status-pill')).toBeNull();
  });

  it('opens the dialog in pull mode', async () => {
    remote.behind = 1;
    remote.upstream = 'origin/main';
    const { getByRole } = render(PullHint);
    const hint = getByRole('button', { name: '1 commit on origin/main to pull. Click to pull them.' });
    await fireEvent.click(hint);
    expect([app.publishOpen, app.publishPull]).toEqual([true, true]);
  });
});
