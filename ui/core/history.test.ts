import { beforeEach, describe, expect, it } from 'vitest';
import { forgetPath, moveFolder, navigate, NAV_MAX, recordVisit, renamePath, stepBack } from './history';
import { app } from './state.svelte';

const paths = (stack: { path: string }[]) => stack.map((e) => e.path);

beforeEach(() => Object.assign(app, { navBack: [], navFwd: [], active: null, tabs: [] }));

/// Visits the files in order, as the tab actions do: the file being left is recorded.
function visit(...files: string[]) {
  for (const f of files) {
    recordVisit(app.active);
    app.active = f;
  }
}

describe('navigation history', () => {
  it('keeps the last 50 visits, records a file twice in a row once, and a new visit clears forward', () => {
    visit(...Array.from({ length: 61 }, (_, i) => `/v/${i}.md`));
    expect(app.navBack).toHaveLength(NAV_MAX);
    expect(app.navBack[0].path).toBe('/v/10.md');
    expect(app.navBack.at(-1)).toEqual({ path: '/v/59.md', kind: 'markdown' });

    recordVisit('/v/59.md');
    expect(app.navBack).toHaveLength(NAV_MAX);

    stepBack();
    expect(paths(app.navFwd)).toEqual(['/v/60.md']);
    visit('/v/new.md');
    expect(app.navFwd).toEqual([]);
  });

  it('re-bases renamed files and moved folders, forgets deleted ones, and compares case exactly', () => {
    visit('/v/a.md', '/v/docs/x.md', '/v/docs/sub/y.md', '/v/docs2/z.md', '/v/README.md', '/v/readme.md', '/v/end.md');
    renamePath('/v/a.md', '/v/b.md');
    moveFolder('/v/docs', '/v/guide');
    forgetPath('/v/readme.md');
    expect(paths(app.navBack)).toEqual(['/v/b.md', '/v/guide/x.md', '/v/guide/sub/y.md', '/v/docs2/z.md', '/v/README.md']);
  });

  it('walks back over entries that no longer open and lands on the first that does', async () => {
    visit('/v/a.md', '/v/gone.md', '/v/c.md');
    const opened: string[] = [];
    await navigate(true, async (e) => {
      opened.push(e.path);
      if (e.path !== '/v/gone.md') app.active = e.path;
    });
    expect(opened).toEqual(['/v/gone.md', '/v/a.md']);
    expect(app.active).toBe('/v/a.md');
    // The step's own opening recorded no visit.
    expect(app.navBack).toEqual([]);
    // The file that no longer opens is not kept to walk forward to either.
    expect(paths(app.navFwd)).toEqual(['/v/c.md']);
  });
});
