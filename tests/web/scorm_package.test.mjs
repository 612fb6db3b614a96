// The SCORM 1.2 package that scripts/build-web writes beside the page: its
// manifest, read as a platform reads it, names the schema and its version,
// one organization whose item launches the one resource, a SCO whose page is
// in the zip, and every file of the zip, by plain relative names only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, pageFile } from './support.mjs';

const packageFile = path.join(path.dirname(pageFile), 'calibro-scorm12.zip');

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test('the package\'s manifest launches the page in it and lists every file it holds', async () => {
  const names = execFileSync('unzip', ['-Z1', packageFile], { encoding: 'utf8' }).split('\n').filter((n) => n !== '');
  for (const name of names) {
    assert.doesNotMatch(name, /^\/|^[A-Za-z]:|\\|(^|\/)\.\.(\/|$)/, `a plain relative name: ${name}`);
  }
  assert.ok(names.includes('imsmanifest.xml'), 'the manifest at the top');
  const manifest = execFileSync('unzip', ['-p', packageFile, 'imsmanifest.xml'], { encoding: 'utf8' });
  const page = await browser.newPage();
  const read = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (doc.getElementsByTagName('parsererror').length > 0) return { error: doc.documentElement.textContent };
    const cp = 'http://www.imsproject.org/xsd/imscp_rootv1p1p2';
    const adlcp = 'http://www.adlnet.org/xsd/adlcp_rootv1p2';
    const all = (name, from = doc) => Array.from(from.getElementsByTagNameNS(cp, name));
    const organizations = all('organizations')[0];
    const organization = all('organization');
    const items = all('item');
    const resources = all('resource');
    const resource = resources.find((r) => r.getAttribute('identifier') === items[0]?.getAttribute('identifierref'));
    return {
      root: `${doc.documentElement.namespaceURI} ${doc.documentElement.localName}`,
      schema: all('schema')[0]?.textContent,
      schemaversion: all('schemaversion')[0]?.textContent,
      organizations: organization.length,
      defaultFound: organization[0]?.getAttribute('identifier') === organizations?.getAttribute('default'),
      organizationTitle: all('title', organization[0])[0]?.textContent,
      items: items.length,
      itemTitle: all('title', items[0])[0]?.textContent,
      masteryScore: Array.from(items[0]?.getElementsByTagNameNS(adlcp, 'masteryscore') || []).map((m) => m.textContent),
      resources: resources.length,
      scormType: resource?.getAttributeNS(adlcp, 'scormtype'),
      href: resource?.getAttribute('href'),
      files: all('file').map((f) => f.getAttribute('href')),
    };
  }, manifest);
  await page.close();
  assert.equal(read.error, undefined);
  assert.equal(read.root, 'http://www.imsproject.org/xsd/imscp_rootv1p1p2 manifest');
  assert.equal(read.schema, 'ADL SCORM');
  assert.equal(read.schemaversion, '1.2');
  assert.equal(read.organizations, 1);
  assert.ok(read.defaultFound, 'the default organization is the one there is');
  assert.match(read.itemTitle, /calibro/);
  assert.match(read.organizationTitle, /calibro/);
  assert.equal(read.items, 1);
  assert.equal(read.resources, 1);
  assert.equal(read.scormType, 'sco');
  assert.equal(read.masteryScore.length, 1);
  assert.ok(Number(read.masteryScore[0]) >= 0 && Number(read.masteryScore[0]) <= 100, read.masteryScore[0]);
  assert.ok(names.includes(read.href), `the launched page ${read.href} is in the zip`);
  assert.deepEqual([...read.files].sort(), names.filter((n) => n !== 'imsmanifest.xml').sort(), 'every file listed');
  // The page in the package is the page built.
  const packed = execFileSync('unzip', ['-p', packageFile, read.href], { maxBuffer: 1 << 26 });
  assert.ok(packed.equals(fs.readFileSync(pageFile)), 'the packed page is build-web/calibro.html');
});
